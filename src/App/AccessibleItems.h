#pragma once

// What assistive technology (a screen reader, a desktop test tool) is told about the window's Quick
// items, mended where Qt's own description of an item says something the control does not do:
//  - a disabled control reports itself disabled (Qt says every item is enabled);
//  - a password field gives no text, neither as its value nor through the text interface (Qt hands
//    out what was typed), and says it is a password field.
// Everything else is Qt's own description of the item, unchanged.
namespace AccessibleItems {

// Installs the mended description for every accessible Quick item made from now on. Call once the
// application object exists and before the first window is loaded; later calls do nothing.
void install();

} // namespace AccessibleItems
