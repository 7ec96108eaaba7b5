#pragma once

// What assistive technology (a screen reader, a desktop test tool) is told about the window's Quick
// items, mended where Qt's own description of an item says something the control does not do:
//  - a disabled control reports itself disabled (Qt says every item is enabled);
//  - a control of Qt Quick Controls has the role its QML sets (Qt answers the role of the
//    control's class: none for a button built on Control, a push button for a column heading
//    built on Button);
//  - a password field gives no text, neither as its value nor through the text interface (Qt hands
//    out what was typed), says it is a password field, and is named by its `accessibleName`
//    property where it has one (Qt Quick hides the Accessible.name of a password field);
//  - an item clipped away by a scrolling view (a row scrolled out of a list) is not showing, and
//    offers "ScrollTo", which scrolls the views around it until it is in view.
// Everything else is Qt's own description of the item, unchanged.
namespace AccessibleItems {

// Installs the mended description for every accessible Quick item made from now on. Call once the
// application object exists and before the first window is loaded; later calls do nothing.
void install();

} // namespace AccessibleItems
