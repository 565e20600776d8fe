#pragma once
// The enumerations held by enumeration settings. The classes that use them
// (the file explorer list, the media scan message, the media list items)
// take these types over under their own names, e.g.
//   class CExplorerListBox { public: using eShowParentItem = EExplorerShowParentItem; ... };
// so the setting and its users share one 32-bit type.

// Whether the file explorer list shows a parent-folder entry (0 or 1).
enum EExplorerShowParentItem : int {
  eShowParentItemNo = 0,
  eShowParentItemYes = 1,
};

// Bit set of the scan options of the scan dialog (its check boxes set the
// bit values 1, 2, 4, 8 and 32).
enum EMediaScanOpts : int {};

// Bit set of the additional information icons drawn in media list items.
enum EMVItemAdditionalInfoIcons : int {};
