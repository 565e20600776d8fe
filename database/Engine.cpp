// Anchor of the engine library; the areas add their sources beside it.
namespace ovdba {
int EngineLibraryAnchor() { return 0; }
}  // namespace ovdba
