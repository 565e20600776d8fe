#pragma once
// Ejecting the medium behind a drive letter through udisks2: the drive's
// folder must be the mount point of a block device ("/dev/..."), which
// `udisksctl unmount` and then `udisksctl power-off` let go. A drive that
// maps onto a plain folder has no medium to eject and is refused. The
// mount table is /proc/self/mounts, or the file SONVERA_MOUNTS_FILE names.

namespace sonvera::outside {

// `root` is the drive's root ("F:\"). True when the medium was unmounted
// (powering the device off may fail for media that cannot be, as with a
// card reader's card).
bool EjectDriveMedium(const wchar_t* root);

}  // namespace sonvera::outside
