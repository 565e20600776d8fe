#pragma once
// The skin's tree-list view templates on a view: the named template of a
// skin template file, as the template reader fills its record, is handed to
// the view's ApplyTemplate (font, colours, row height, child indent, the
// background, expand-button and header bitmaps, the scroll-bar templates).

class COVIniFile;
class COVControlTemplateCacheEntry;
class COV_OVTLCView;
struct COVTLCViewTemplate;
struct OVTLCVIEWTEMPLATE;
struct tagsOVGUIGenericOptions;

// The reader's record as the view takes it; the bitmaps and scroll-bar
// templates stay the reader's (and `placement`'s for the nine-grid borders).
void ToViewTemplate(const COVTLCViewTemplate& record, const tagsOVGUIGenericOptions& placement,
                    OVTLCVIEWTEMPLATE* out);

// Applies the template `name` of the template file to the view; false when
// view, file or name is missing or the file has no reader.
bool ApplySkinViewTemplate(COV_OVTLCView* view, COVControlTemplateCacheEntry* file, const wchar_t* name);

// The same with the skin file that `ini` reads (opened through the shared
// template-file cache, its bitmaps looked up in its own folder); false when
// the ini names no file, the file does not open or has no section `name`.
bool ApplySkinViewTemplate(COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name);
