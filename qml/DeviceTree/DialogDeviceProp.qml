import "."

// Properties of a device of the tree.
WizardAdd {
    objectName: "dialogDeviceProp"
    startPage: "PageDeviceProp"
}
