// The shared library OvEXIF: everything it exports comes from the exif
// library linked in whole; this unit only names the library's load.
namespace OvExif {
namespace {
// The library keeps nothing on load: its texts are compiled in.
[[maybe_unused]] const char kLibraryName[] = "OvEXIF";
}  // namespace
}  // namespace OvExif
