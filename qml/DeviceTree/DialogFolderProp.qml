import "."

// Properties of a folder of the tree.
WizardAdd {
    objectName: "dialogFolderProp"
    startPage: "PageItemProp"
    startArgs: ({ kind: "folder", edit: true })
}
