import QtQuick 2.15
import "../style"

Rectangle {
    color: Style.backgroundColor
    function init(data) { console.log("PageEmpty") }
    function cleanup() { console.log("PageEmpty") }
}
