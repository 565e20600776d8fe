// Anchor of the media library; the areas add their sources beside it.
namespace media_detail {
int MediaLibraryAnchor() { return 0; }
}  // namespace media_detail
