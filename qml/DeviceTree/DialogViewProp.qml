import "."

// Properties of a view of the tree.
WizardAdd {
    objectName: "dialogViewProp"
    startPage: "PageItemProp"
    startArgs: ({ kind: "view", edit: true })
}
