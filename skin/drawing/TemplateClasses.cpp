/*
 * Turns the sections of a skin's ini file into typed template records, with one reader function
 * per control class. FindTemplateClass maps a class name to an entry that holds a factory and a
 * reader; the reader goes through ReadAs, which casts the generic record to the concrete type
 * first. A typical reader checks its inputs with Ready, applies the base template, loads bitmaps
 * and then reads the options word, whose bits decide which further keys are looked at. Records are
 * updated in place, with the current field value passed as the fallback, so the base has to be
 * applied before a section's own keys. A false result means that an input was unusable or that
 * something the template refers to could not be found. The tree-list view stands apart: it follows
 * its base sections itself and is handed to a target object.
 */
#include "skin/drawing/TemplateClasses.h"

#include <algorithm>

#include "config/IniFileReader.h"
#include "foundation/TextCase.h"

namespace {

using Ctx = COVTemplateReadContext;

// The common guard of the readers. The record comes in as a plain pointer because only its
// presence is tested, which lets one function serve unrelated record types. The name table is part
// of the test because flag and option names cannot be turned into values without it.
bool Ready(COVIniFileReader* reader, const wchar_t* section, const void* record,
           COVControlTemplateCacheEntry* file) {
  return reader != nullptr && section != nullptr && record != nullptr && file != nullptr &&
         COVStringAndIntTable::GetInstance() != nullptr;
}

// GetValue reports an unknown name as -1, which as an unsigned number has all 32 bits set. ORed
// into a flag word it would switch on every flag, so it is turned into 0 here, and an unknown name
// adds nothing. An entry whose real value is -1 would read as 0 as well.
unsigned TableValue(const wchar_t* name) {
  const COVStringAndIntTable* table = COVStringAndIntTable::GetInstance();
  const int v = table ? table->GetValue(name) : -1;
  return v == -1 ? 0u : static_cast<unsigned>(v);
}

bool IsEmptyRect(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// A "<part>.template" reference: found → stored; named but not found →
// cleared and the read is incomplete.
bool ReadRef(const Ctx& c, const std::wstring& key, COVTemplateRef* ref) {
  std::wstring name;
  bool present = false;
  const COVTemplateRecord* record = c.TemplateRef(key, &name, &present);
  // An absent key is a success and leaves *ref alone, so a reference taken over from a base
  // template survives.
  if (!present) return true;
  // A name can be known to the file while there is no record pointer for it yet. Only a null
  // record together with a negative index counts as not found; otherwise the name is stored with a
  // null record, so users of a COVTemplateRef have to check the pointer.
  if (record == nullptr && c.File()->FindTemplate(name.c_str()) < 0) {
    *ref = COVTemplateRef{};
    return false;
  }
  *ref = COVTemplateRef{name, record};
  return true;
}

// Reads the keys of one scroll part under a common prefix, for example "buttonLess.template" and
// "buttonLess.style". The styles are read even when the reference fails, so the part is filled as
// far as possible, and the result speaks for the reference alone. Callers without an offset key
// pass false for withOffset.
bool ReadScrollPart(const Ctx& c, const std::wstring& prefix, COVScrollPart* part, bool withOffset) {
  if (withOffset) c.Quad(prefix + L".offset", &part->offset);
  const bool ok = ReadRef(c, prefix + L".template", &part->ref);
  part->style = c.Names(prefix + L".style", part->style);
  part->exStyle = c.Names(prefix + L".exstyle", part->exStyle);
  return ok;
}

// The flags keys most classes share: flags replaces, flagsToAdd ORs in.
unsigned ReadFlags(const Ctx& c, unsigned current) {
  // The replacing key has to be read first, or it would wipe out the added bits. With a current
  // value of 0x1 and flagsToAdd giving 0x4 the result is 0x5; if flags gives 0x2 as well, it is
  // 0x6.
  unsigned v = c.Names(L"flags", current);
  return v | c.Names(L"flagsToAdd", 0);
}

// The region point text: a point file of the template folder whose
// [REGION1] holds regionPoint0, regionPoint1, ...; else the value itself.
std::wstring RegionPointText(const Ctx& c, const std::wstring& value) {
  std::wstring folder = c.File()->GetFolder();
  // The emptiness test comes first because back() must not be called on an empty string.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  const OvOSAL::OvPath resolved = ResolveFilePath(folder.c_str(), value.c_str(), {});
  const std::wstring path = static_cast<const wchar_t*>(resolved);
  if (!path.empty() && SkinFileExists(path.c_str())) {
    if (SharedIniReader points = OpenSharedIniReader(path.c_str(), false)) {
      std::wstring text, piece;
      int missing = 0;
      // The numbering may have gaps, since the loop ends after ten misses in total and a hit does
      // not reset the count. With points 0 to 4 present it tries 5 to 14 and stops; if point 2 is
      // absent too, it stops after 13. The length test ends the loop early for very long lists.
      for (int i = 0; missing < 10 && text.size() < 10239; ++i) {
        if (ReadIniText(points.get(), L"REGION1", (L"regionPoint" + std::to_wstring(i)).c_str(), &piece)) {
          text += piece;
          // The blank keeps the last number of one piece from running into the first number of the
          // next.
          text += L' ';
        } else {
          ++missing;
        }
      }
      // The last piece added can overshoot the limit, so the text is cut to the same 10239
      // characters that the dialog reader allows for a directly written value. Once a point file
      // has been opened its content is the answer, even if it holds no points and the text is
      // empty.
      return text.substr(0, 10239);
    }
  }
  // Reached when the value does not lead to an existing file or the file cannot be opened; the
  // value is then taken as the point list itself.
  return value;
}

// Gives a typed reader the common signature that the class table needs. The reader is a template
// argument, so each instantiation is an ordinary function whose address can be stored. A null
// record or one of another class makes the dynamic_cast yield null, and the result is false
// without anything being read.
template <class R, bool (*F)(COVIniFileReader*, const wchar_t*, R*, COVControlTemplateCacheEntry*)>
bool ReadAs(COVIniFileReader* reader, const wchar_t* section, COVTemplateRecord* record,
            COVControlTemplateCacheEntry* file) {
  R* typed = dynamic_cast<R*>(record);
  return typed != nullptr && F(reader, section, typed, file);
}

// ReadMenuTemplate takes a key prefix as a fifth argument and so does not fit ReadAs directly. The
// empty prefix makes it read the plain key names, as suits a section that describes just a menu.
bool ReadMenuAsTemplate(COVIniFileReader* reader, const wchar_t* section, COVMenuTemplate* record,
                        COVControlTemplateCacheEntry* file) {
  return ReadMenuTemplate(reader, section, record, file, L"");
}

// Creates an empty record and hands it over through the base type; the caller owns it.
template <class R>
std::unique_ptr<COVTemplateRecord> Make() {
  return std::make_unique<R>();
}

}  // namespace

// ---- dialog ----------------------------------------------------------------------------------

bool ReadDialogTemplate(COVIniFileReader* reader, const wchar_t* section, COVDialogTemplate* r,
                        COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  // The bitmaps are loaded whatever the options say. backgrounds[0] has to be in place before the
  // caption is read further down, because the caption takes a copy of it.
  c.Bitmap(L"backgroundDialogDib", L"dibStandard", &r->backgrounds[0]);
  c.Bitmap(L"regionDialogDib", L"dibStandard", &r->regionBitmap);
  c.Bitmap(L"secondBackgroundDialogDib", L"dibStandard", &r->backgrounds[1]);
  c.Bitmap(L"thirdBackgroundDialogDib", L"dibStandard", &r->backgrounds[2]);
  // From here on the option bits act as a gate: a key whose bit is not set is not looked at, and
  // its field keeps the value it had.
  r->options = c.Options(r->options);
  const unsigned o = r->options;
  if (o & 0x4) {
    r->flags = c.Names(L"flags", r->flags);
    r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
  }
  if (o & 0x2) {
    // The current form is tried first. Only when Generic finds nothing under "background" are the
    // separate "generic.*" keys used, so the two forms are not mixed.
    if (!c.Generic(L"background", &r->background)) {
      // The older form of the background options.
      tagsOVGUIGenericOptions& g = r->background;
      bool any = false;
      // Stores a value only when its key is present, and notes that something was found. The
      // fields may differ in type, so the value is cast to the type of the target field;
      // dereferencing gives a reference type, from which the reference has to be stripped for the
      // cast.
      auto names = [&](const wchar_t* key, auto* field) {
        if (c.Has(key)) {
          *field = static_cast<std::remove_reference_t<decltype(*field)>>(c.Names(key, 0));
          any = true;
        }
      };
      names(L"generic.Type", &g.type);
      if (c.Quad(L"generic.Borders", &g.borders)) any = true;
      names(L"generic.Tile", &g.center);
      names(L"generic.TileLeft", &g.left);
      names(L"generic.TileTop", &g.top);
      names(L"generic.TileRight", &g.right);
      names(L"generic.TileBottom", &g.bottom);
      // Set only when at least one of the older keys was there, so a section without them leaves
      // the structure as it was.
      if (any) g.quality = 1;
    }
  }
  if (o & 0x8) c.Quad(L"backgroundplacement", &r->placements[0]);
  if (o & 0x10) c.Quad(L"secondbackgroundplacement", &r->placements[1]);
  if (o & 0x20) c.Quad(L"thirdbackgroundplacement", &r->placements[2]);
  if (o & 0x100) c.Generic(L"regionDIB", &r->regionOptions);
  if (o & 0x200) {
    // Zeroed because the result is used whether or not the quad is found: without the key the
    // corners become 0 by 0 instead of keeping an earlier size. Only two of the four numbers
    // count; left 12 and top 8 give a width of 12 and a height of 8.
    RECT q = {0, 0, 0, 0};
    c.Quad(L"regionCorners", &q);
    r->regionCorners = SIZE{q.left, q.top};
  }
  if (o & 0x400) {
    std::wstring value;
    // The text is either the list of points or the name of a file that holds them. RegionPointText
    // settles which it is, so ParsePointList sees points in both cases.
    if (c.Text(L"regionPoints", &value, 10239)) ParsePointList(RegionPointText(c, value).c_str(), &r->regionPoints);
  }
  if (o & 0x2000) c.Quad(L"dialogBorders", &r->dialogBorders);
  if (o & 0x40) {
    c.Caption(L"caption", &r->caption);
    // Has to follow both the caption and the background bitmap: it replaces whatever bitmap the
    // caption carried with the dialog's first background.
    r->caption.bitmap = r->backgrounds[0];
  }
  if (o & 0x80) r->captionBarHeight = c.Int(L"captionbar", r->captionBarHeight);
  if (o & 0x1000) {
    r->targetAlpha = c.Int(L"darkensurface.targetAlpha", r->targetAlpha);
    r->blendInDuration = c.Int(L"darkensurface.blendInDuration", r->blendInDuration);
    r->blendInDelay = c.Int(L"darkensurface.blendInDelay", r->blendInDelay);
    r->blendOutDuration = c.Int(L"darkensurface.blendOutDuration", r->blendOutDuration);
    r->blendOutDelay = c.Int(L"darkensurface.blendOutDelay", r->blendOutDelay);
    r->blendColor = c.Color(L"darkensurface.blendColor", r->blendColor);
  }
  // None of the optional keys above changes ok, so once the inputs are accepted the base template
  // alone decides the result.
  return ok;
}

// ---- colour frame ------------------------------------------------------------------------------

bool ReadColorFrameTemplate(COVIniFileReader* reader, const wchar_t* section, COVColorFrameTemplate* r,
                            COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"graphicColorFrameDib", L"dibStandard", &r->frame);
  r->options = c.Options(r->options);
  if (r->options & 0x8) {
    // Has to come before the bits that are ORed in below, because a flags key replaces the whole
    // word.
    r->flags = c.Names(L"flags", r->flags);
    bool graphic = false;
    // Three spellings of the same key are accepted, and there is no break, so the last one present
    // wins: with both "placement" and "graphic.Placement" in the section, the latter is kept. One
    // non-zero rectangle among them is enough to set the graphic flag.
    for (const wchar_t* key : {L"placement", L"graphics.Placement", L"graphic.Placement"}) {
      RECT q;
      if (c.Quad(key, &q)) {
        r->placement = q;
        if (!IsEmptyRect(q)) graphic = true;
      }
    }
    if (graphic) r->flags |= 0x40;  // OVCOLF_FLG_GRAPHIC
  }
  if (r->options & 0x40) r->frameColor = c.Color(L"frameColor", r->frameColor);
  if (r->options & 0x80) r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
  if (r->options & 0x10) {
    // The mere presence of the key turns the flag on, even if the offset is all zeros.
    if (c.Quad(L"genericOffset", &r->genericOffset)) r->flags |= 0x80;  // OVCOLF_FLG_GENERICDRAWING
    RECT margins;
    // One key feeds two fields. It overrides genericOffset and also serves as the frame margins,
    // and setting bit 0x1000 makes the frameMargins key count further down, so a value given there
    // still takes precedence.
    if (c.Quad(L"graphics.Margins", &margins)) {
      r->genericOffset = margins;
      r->options |= 0x1000;
      r->frameMargins = margins;
    }
  }
  if (r->options & 0x20) {
    if (c.Generic(L"generic", &r->generic)) {
      RECT& s = r->generic.source;
      // Moves the source rectangle to the origin and keeps its size: {10,20,60,50} becomes
      // {0,0,50,30}. The new rectangle is complete before it is assigned, so reading s on the
      // right-hand side is fine.
      s = RECT{0, 0, SaturatedSub(s.right, s.left), SaturatedSub(s.bottom, s.top)};
      r->flags |= 0x80;
    }
  }
  if (r->options & 0x200) {
    c.Font(L"font", &r->font);
    r->captionColor = c.Color(L"captionColor", r->captionColor);
  }
  if (r->options & 0x100) c.Quad(L"textOffset", &r->textOffset);
  if (r->options & 0x400) r->captionHeight = c.Int(L"captionHeight", r->captionHeight);
  if (r->options & 0x800) r->textFormat = c.Names(L"textFormat", r->textFormat);
  // Bit 0x1000 can come from the options key or from graphics.Margins above, so this line has to
  // stay behind that block.
  if (r->options & 0x1000) c.Quad(L"frameMargins", &r->frameMargins);
  if (r->options & 0x4000) r->transparencyColor = c.Color(L"transparencyColor", r->transparencyColor);
  return ok;
}

// ---- colour wheel ------------------------------------------------------------------------------

bool ReadColorWheelTemplate(COVIniFileReader* reader, const wchar_t* section, COVColorWheelTemplate* r,
                            COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"backgroundKnobDib", L"dibStandard", &r->background);
  r->options = c.Options(r->options);
  if (r->options & 0x4) r->flags = c.Names(L"flags", r->flags);
  if (r->options & 0x10) c.Quad(L"reticle.placement", &r->reticlePlacement);
  if (r->options & 0x20) r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
  if (r->options & 0x40) r->lineColor = c.Color(L"lineColor", r->lineColor);
  // The fallback is 0 and not the current value, so with the option set and no key an inherited
  // offset is reset.
  if (r->options & 0x80) r->reticleOffset = c.Int(L"reticleOffset", 0);
  // Maps 0 to 255 onto 0.0 to 1.0. The divisor is a floating-point number, as integer division
  // would give 0 for everything below 255. 128 becomes about 0.502, 300 is held at 1.0, -5 at 0.0,
  // and a missing key gives full lightness.
  if (r->options & 0x100) r->lightness = std::clamp(c.Int(L"lValue", 255) / 255.0, 0.0, 1.0);
  return ok;
}

// ---- combo box ---------------------------------------------------------------------------------

bool ReadComboBoxTemplate(COVIniFileReader* reader, const wchar_t* section, COVComboBoxTemplate* r,
                          COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"standardComboBoxDib", L"dibStandard", &r->standard);
  c.Bitmap(L"pressedComboBoxDib", L"dibPressed", &r->pressed);
  c.Bitmap(L"disabledComboBoxDib", L"dibDisabled", &r->disabled);
  c.Bitmap(L"hiliteComboBoxDib", L"dibHilite", &r->hilite);
  r->options = c.Options(r->options);
  const unsigned o = r->options;
  // Two keys feed the same field. The result of comboBoxFlags is the fallback for flags, so flags
  // wins when both are present. These keys and the ones down to the two placements do not depend
  // on an option bit.
  r->comboFlags = c.Names(L"comboBoxFlags", r->comboFlags);
  r->comboFlags = c.Names(L"flags", r->comboFlags);
  r->buttonFlags = c.Names(L"buttonFlags", r->buttonFlags);
  r->buttonXFlags = c.Names(L"buttonXFlags", r->buttonXFlags);
  r->menuFlags = c.Names(L"menuFlags", r->menuFlags);
  r->style = c.Names(L"style", r->style);
  c.Quad(L"comboDIB.placement", &r->comboPlacement);
  c.Quad(L"buttonDIB.placement", &r->buttonPlacement);
  if (o & 0x4000) r->leftPixels = c.Int(L"leftPixels", r->leftPixels);
  if (o & 0x80000) {
    c.Pair(L"customPictureOffset", &r->customPictureOffset);
    r->customPictureSizeMode = c.Int(L"customPictureSizeMode", r->customPictureSizeMode);
  }
  if (o & 0x10) {
    r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
    r->backgroundSelectedColor = c.Color(L"backgroundSelectedColor", r->backgroundSelectedColor);
  }
  if (o & 0x20) {
    r->textColor = c.Color(L"textColor", r->textColor);
    r->selectedTextColor = c.Color(L"selectedTextColor", r->selectedTextColor);
  }
  if (o & 0x40) r->disabledTextColor = c.Color(L"disabledTextColor", r->disabledTextColor);
  if (o & 0x2000) {
    r->buttonTextColor = c.Color(L"buttonTextColor", r->buttonTextColor);
    r->buttonPressedColor = c.Color(L"buttonPressedColor", r->buttonPressedColor);
    r->buttonMouseOverColor = c.Color(L"buttonMouseOverColor", r->buttonMouseOverColor);
    r->buttonHighlightColor = c.Color(L"buttonHighlightColor", r->buttonHighlightColor);
    r->buttonDisabledColor = c.Color(L"buttonDisabledColor", r->buttonDisabledColor);
    r->buttonBackgroundColor = c.Color(L"buttonBackgroundColor", r->buttonBackgroundColor);
  }
  if (o & 0x8000) {
    c.Quad(L"buttonTextOffset", &r->buttonTextOffset);
    r->buttonTextFormat = c.Names(L"buttonTextFormat", r->buttonTextFormat);
  }
  if (o & 0x80) c.Font(L"font", &r->font);
  if (o & 0x100) c.Quad(L"comboDisabledDIB.placement", &r->disabledPlacement);
  if (o & 0x200) c.Quad(L"comboMouseOverDIB.placement", &r->mouseOverPlacement);
  if (o & 0x1000) {
    std::wstring name;
    bool present = false;
    const COVTemplateRecord* custom = c.TemplateRef(L"custom.template", &name, &present);
    if (present) {
      // Unlike ReadRef, an unknown name does not clear the reference here. A name that is found is
      // stored even if its record pointer is still null.
      if (file->FindTemplate(name.c_str()) >= 0)
        r->customTemplate = COVTemplateRef{name, custom};
      else
        ok = false;  // kept as it was; read again once the file is complete
    }
    const COVTemplateRecord* edit = c.TemplateRef(L"custom.edit", &name, &present);
    // An unknown edit template is passed over: the earlier reference stays and the result of the
    // read is not affected.
    if (present && file->FindTemplate(name.c_str()) >= 0) r->customEdit = COVTemplateRef{name, edit};
    // The background bitmap is only of use with its drawing options, so it is loaded only when
    // those were found.
    if (c.Generic(L"custom.background", &r->customBackground))
      c.Bitmap(L"customBkgComboBoxDib", L"dibStandard", &r->customBackgroundBitmap);
  }
  if (o & 0x100000) c.Quad(L"custom.edit.margin", &r->customEditMargin);
  if (o & 0x10000) c.Text(L"menuBreakString", &r->menuBreakString, 255);
  if (o & 0x20000) {
    std::wstring name;
    bool present = false;
    // The menu template is copied into the record instead of being referenced, so later changes to
    // the source template do not show up here. The cast of a null pointer is null, so an absent
    // key, an unread template or a template of another class leaves the menu as it was.
    if (const auto* menu = dynamic_cast<const COVMenuTemplate*>(c.TemplateRef(L"menuTemplate", &name, &present)))
      r->menu = *menu;
  }
  // The menu alignment and the popup flag masks are read regardless of the option bits.
  r->menuAlign = c.Names(L"menuAlign", r->menuAlign);
  r->menuPopupFlagsToAdd = c.Names(L"menuPopupFlagsToAdd", r->menuPopupFlagsToAdd);
  r->menuPopupFlagsToRemove = c.Names(L"menuPopupFlagsToRemove", r->menuPopupFlagsToRemove);
  return ok;
}

// ---- date-time ---------------------------------------------------------------------------------

bool ReadDateTimeTemplate(COVIniFileReader* reader, const wchar_t* section, COVDateTimeTemplate* r,
                          COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"backgroundDateTimeDib", L"dibStandard", &r->background);
  r->options = c.Options(r->options);
  if (r->options & 0x8) {
    r->flags = c.Names(L"flags", r->flags);
    // ReadRef stands on the left on purpose. With ok first, a failure would short-circuit the
    // expression and the reference would not be read at all. The same order is kept wherever
    // results are combined in these readers.
    ok = ReadRef(c, L"dropdown.template", &r->dropdown) && ok;
    ok = ReadRef(c, L"spin.template", &r->spin) && ok;
  }
  if (r->options & 0x10) c.Font(L"font", &r->font);
  if (r->options & 0x20) c.Generic(L"background", &r->backgroundOptions);
  if (r->options & 0x40) c.Quad(L"nonclientedge", &r->nonClientEdge);
  return ok;
}

// ---- edit --------------------------------------------------------------------------------------

bool ReadEditTemplate(COVIniFileReader* reader, const wchar_t* section, COVEditTemplate* r,
                      COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"backgroundEditDib", L"dibStandard", &r->background);
  r->options = c.Options(r->options);
  // flags, extendedFlags and textColor do not depend on an option bit; the other keys of the edit
  // template do.
  r->flags = ReadFlags(c, r->flags);
  r->extendedFlags = c.Names(L"extendedFlags", r->extendedFlags);
  r->textColor = c.Color(L"textColor", r->textColor);
  const unsigned o = r->options;
  if (o & 0x20) {
    r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
    r->dialogColor = c.Color(L"dialogColor", r->dialogColor);
  }
  if (o & 0x80) c.Quad(L"border", &r->border);
  if (o & 0x800) c.Font(L"font", &r->font);
  if (o & 0x20000) c.Quad(L"nonClientEdge", &r->nonClientEdge);
  if (o & 0x40000) {
    // The frame can be described in a short form, source rectangle plus margins, or in full under
    // "background". Both fill the same structure, and the full form is read last so that its
    // values override the short ones.
    c.Quad(L"framePlacement", &r->frame.source);
    if (c.Quad(L"frameMargins", &r->frame.borders)) {
      // Margins given in the short form also fix how the pieces are drawn: the centre gets mode 1
      // and the four edges mode 0, replacing anything inherited.
      r->frame.center = 1;
      r->frame.left = r->frame.top = r->frame.right = r->frame.bottom = 0;
    }
    c.Generic(L"background", &r->frame);
  }
  if (o & 0x8000) ok = ReadScrollPart(c, L"scrollBarH", &r->scrollH, true) && ok;
  if (o & 0x10000) ok = ReadScrollPart(c, L"scrollBarV", &r->scrollV, true) && ok;
  if (o & 0x200) {
    r->levelDisplayColor = c.Color(L"levelDisplayColor", r->levelDisplayColor);
    r->levelBkgndColor = c.Color(L"levelBkgndColor", r->levelBkgndColor);
    // The number is fetched with the colour reader and then cut to its low 16 bits to fit the
    // field: 0x10005 is stored as 5. The bar height is treated in the same way.
    r->levelOffset = static_cast<unsigned short>(c.Color(L"levelOffset", r->levelOffset) & 0xFFFF);
    r->levelBarHeight = static_cast<unsigned short>(c.Color(L"levelBarHeight", r->levelBarHeight) & 0xFFFF);
  }
  return ok;
}

// ---- fader -------------------------------------------------------------------------------------

bool ReadFaderTemplate(COVIniFileReader* reader, const wchar_t* section, COVFaderTemplate* r,
                       COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"backgroundFaderDib", L"dibStandard", &r->background);
  c.Bitmap(L"backgroundDefaultFaderDib", L"dibStandard", &r->backgroundDefault);
  c.Bitmap(L"thumbFaderDib", L"dibPressed", &r->thumb);
  c.Bitmap(L"thumbDefaultFaderDib", L"dibStandard", &r->thumbDefault);
  c.Bitmap(L"thumbDisabledFaderDib", L"dibDisabled", &r->thumbDisabled);
  // The string literals are the lookup keys of the skin files, odd spellings included. Tidying up
  // "postionIndicatorDib" here or "thumbDIBDefault.placement" below would make the reader search
  // for a different key.
  c.Bitmap(L"postionIndicatorDib", L"dibStandard", &r->positionIndicator);
  r->options = c.Options(r->options);
  r->flags = c.Names(L"flags", r->flags);
  r->extendedFlags = c.Names(L"extendedFlags", r->extendedFlags);
  const unsigned o = r->options;
  if (o & 0x10) {
    c.Quad(L"genericOffset", &r->genericOffset);
    r->genericType = c.Names(L"genericType", r->genericType);
  }
  // Background, thumb and indicator each have their own generic drawing options and their own bit,
  // so a fader may combine generic drawing for one piece with plain bitmaps for another.
  if (o & 0x20) c.Generic(L"genericBackground", &r->genericBackground);
  if (o & 0x4000) c.Generic(L"genericThumb", &r->genericThumb);
  if (o & 0x100) c.Quad(L"backgroundDIB.placement", &r->backgroundPlacement);
  if (o & 0x200) c.Quad(L"backgroundDefaultDIB.placement", &r->backgroundDefaultPlacement);
  if (o & 0x400) c.Quad(L"thumbDIB.placement", &r->thumbPlacement);
  if (o & 0x800) c.Quad(L"thumbDIBDefault.placement", &r->thumbDefaultPlacement);
  if (o & 0x1000) c.Quad(L"thumbDIBDisabled.placement", &r->thumbDisabledPlacement);
  if (o & 0x2000) c.Quad(L"thumbMargins", &r->thumbMargins);
  if (o & 0x20000) c.Quad(L"thumbAreas", &r->thumbAreas);
  if (o & 0x40000) r->minThumbSize = c.Int(L"minThumbSize", r->minThumbSize);
  if (o & 0x8000) c.Quad(L"postionIndicatorDib.placement", &r->indicatorPlacement);
  if (o & 0x10000) c.Generic(L"genericIndicator", &r->genericIndicator);
  return ok;
}

// ---- colour table ------------------------------------------------------------------------------

bool ReadColorTableTemplate(COVIniFileReader* reader, const wchar_t* section, COVColorTableTemplate* r,
                            COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  c.Base(r);  // a missing base is ignored
  c.Bitmap(L"backgroundFarbTafelDib", L"dibStandard", &r->background);
  r->options = c.Options(r->options);
  if (r->options & 0x8) {
    c.Quad(L"placement", &r->placement);
    r->flags = c.Names(L"flags", r->flags);
  }
  // Nothing read here can make the template incomplete, so the result is false only when Ready
  // turns the inputs down.
  return true;
}

// ---- knob --------------------------------------------------------------------------------------

bool ReadKnobTemplate(COVIniFileReader* reader, const wchar_t* section, COVKnobTemplate* r,
                      COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"backgroundKnobDib", L"dibStandard", &r->background);
  c.Bitmap(L"postionIndicatorDib", L"dibStandard", &r->positionIndicator);
  c.Bitmap(L"disabledBackgroundKnobDib", L"dibDisabled", &r->disabledBackground);
  // The range is set by code, 0 to 100 with 50 as the default, and this reader has no key for it.
  // Since this happens after the base was applied, it also replaces range values that came from
  // there.
  r->rangeMax = 100;
  r->rangeMin = 0;
  r->rangeDefault = 50;
  r->options = c.Options(r->options);
  const unsigned o = r->options;
  if (o & 0x8) {
    r->flags = c.Names(L"flags", r->flags);
    c.Quad(L"placement", &r->placement);
  }
  if (o & 0x40) c.Quad(L"PostionIndicatorDibPlacement", &r->indicatorPlacement);
  if (o & 0x100) c.Pair(L"pivotPoint", &r->pivotPoint);
  if (o & 0x80) c.Quad(L"knobDibPlacement", &r->knobPlacement);
  if (o & 0x10) {
    r->colorPen = c.Color(L"colorPen", r->colorPen);
    r->colorDefault = c.Color(L"colorDefault", r->colorDefault);
  }
  if (o & 0x20) r->needleReduction = c.Int(L"needleReduction", r->needleReduction);
  if (o & 0x200) {
    // Cleared before the read so that an inherited count does not stay in force when the option is
    // set but the pair is absent.
    r->cinemaCount = POINT{0, 0};
    c.Pair(L"cinemadib.count", &r->cinemaCount);
  }
  return ok;
}

// ---- list box ----------------------------------------------------------------------------------

bool ReadListBoxTemplate(COVIniFileReader* reader, const wchar_t* section, COVListBoxTemplate* r,
                         COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  r->options = c.Options(r->options);
  // Has to be read before the scroll bars, because the flags decide which of them are considered
  // at all.
  r->flags = c.Names(L"flags", r->flags);
  const unsigned o = r->options;
  if (o & 0x20) c.Font(L"font", &r->font);
  if (o & 0x100) r->itemHeight = c.Int(L"itemHeight", r->itemHeight);
  if (o & 0x10) {
    r->textColor = c.Color(L"textColor", r->textColor);
    r->selectedTextColor = c.Color(L"selectedTextColor", r->selectedTextColor);
    r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
    r->backgroundSelectedColor = c.Color(L"backgroundSelectedColor", r->backgroundSelectedColor);
  }
  if (o & 0x40) {
    // A scroll-bar template is taken only when it runs the right way.
    auto bar = [&](unsigned flag, const wchar_t* key, unsigned direction, COVTemplateRef* ref) {
      // A list box that does not use this bar skips its key entirely, so even an unknown template
      // name has no effect then.
      if ((r->flags & flag) == 0) return;
      std::wstring name;
      bool present = false;
      const COVTemplateRecord* record = c.TemplateRef(key, &name, &present);
      if (!present) return;
      if (file->FindTemplate(name.c_str()) < 0) {
        // Changes the outer ok through the capture: an unknown name makes the whole read
        // incomplete, while the earlier reference is kept.
        ok = false;
        return;
      }
      const auto* scroll = dynamic_cast<const COVScrollBarTemplate*>(record);
      // A null record, a template of another class or a bar of the other direction is passed over
      // without a failure. For example, a template with flags 0x8 named under vScrollBar.template
      // fails the test for 0x10, and the old reference stays.
      if (scroll != nullptr && (scroll->flags & direction) != 0) *ref = COVTemplateRef{name, record};
    };
    bar(0x1, L"vScrollBar.template", 0x10, &r->vScrollBar);  // OVL_FLG_OV_VSCROLLBAR, OVSB_FLAG_VERTICAL
    bar(0x2, L"hScrollBar.template", 0x8, &r->hScrollBar);   // OVL_FLG_OV_HSCROLLBAR, OVSB_FLAG_HORIZONTAL
  }
  return ok;
}

// ---- menu --------------------------------------------------------------------------------------

bool ReadMenuTemplate(COVIniFileReader* reader, const wchar_t* section, COVMenuTemplate* r,
                      COVControlTemplateCacheEntry* file, const wchar_t* prefix) {
  // The null test on prefix has to be here because the prefix is dereferenced just below. An empty
  // prefix is valid.
  if (!Ready(reader, section, r, file) || prefix == nullptr) return false;
  const Ctx c(reader, section, file);
  // The prefix allows a menu description to sit inside another section: "menu" gives keys such as
  // "menu.ItemMargins", while an empty prefix gives "ItemMargins" without a leading dot.
  const std::wstring p = *prefix ? std::wstring(prefix) + L"." : std::wstring();
  r->options = c.Names(p + L"options", r->options);
  r->flags = c.Names(p + L"flags", r->flags);
  // Margins, heights, most colours and the fonts are read without an option bit; an absent key
  // leaves the field at its present value.
  c.Quad(p + L"ItemMargins", &r->itemMargins);
  r->textHeight = c.Int(p + L"TextHeight", r->textHeight);
  r->selTextHeight = c.Int(p + L"SelTextHeight", r->selTextHeight);
  r->textColor = c.ColorPlain(p + L"TextColor", r->textColor);
  r->selTextColor = c.ColorPlain(p + L"SelTextColor", r->selTextColor);
  r->bkgColor = c.ColorPlain(p + L"BkgColor", r->bkgColor);
  r->selBkgColor = c.ColorPlain(p + L"SelBkgColor", r->selBkgColor);
  r->headColor = c.ColorPlain(p + L"HeadColor", r->headColor);
  r->headTextColor = c.ColorPlain(p + L"HeadTextColor", r->headTextColor);
  r->headULColor = c.ColorPlain(p + L"HeadULColor", r->headULColor);
  r->defaultItemColor = c.ColorPlain(p + L"DefaultItemColor", r->defaultItemColor);
  r->selDefaultItemColor = c.ColorPlain(p + L"SelDefaultItemColor", r->selDefaultItemColor);
  if (r->options & 0x2) r->textColorDisabled = c.ColorPlain(L"TextColorDisabled", r->textColorDisabled);
  c.Font(p + L"font", &r->font, false);
  c.Font(p + L"fontSelected", &r->fontSelected, false);
  c.Font(p + L"fontHeadline", &r->fontHeadline, false);
  c.Font(p + L"fontDefault", &r->fontDefault, false);
  if (r->options & 0x100) r->pictureAlignment = c.Names(p + L"pictureAlignment", r->pictureAlignment);
  // No base template and no references are involved, so accepted inputs cannot end in an
  // incomplete read.
  return true;
}

// ---- peak meter --------------------------------------------------------------------------------

bool ReadPeakMeterTemplate(COVIniFileReader* reader, const wchar_t* section, COVPeakMeterTemplate* r,
                           COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"backgroundPeakmeterDib", L"dibStandard", &r->background);
  c.Bitmap(L"ledPeakmeterDib", L"dibPressed", &r->led);
  r->options = c.Options(r->options);
  r->flags = c.Names(L"flags", r->flags);
  c.Quad(L"placement", &r->placement);
  // Zero doubles as the mark for an absent key, so neither case touches the present range. The
  // number is read as an integer and stored as a float, which means that fractions cannot be
  // given.
  if (const int range = c.Int(L"range", 0); range != 0) r->range = static_cast<float>(range);
  const unsigned o = r->options;
  if (o & 0x8) {
    c.Quad(L"genericOffset", &r->genericOffset);
    r->genericType = c.Names(L"genericType", r->genericType);
  }
  if (o & 0x10) c.Generic(L"genericStruct", &r->generic);
  // The option bits work on groups: one bit enables all keys of a group, and within it each absent
  // key leaves its own field unchanged.
  if (o & 0x40) {
    r->maxColor = c.Color(L"maxColor", r->maxColor);
    r->maxThickness = c.Int(L"maxThickness", r->maxThickness);
  }
  if (o & 0x100) c.Quad(L"maxDeflate", &r->maxDeflate);
  if (o & 0x200) {
    r->barCount = c.Int(L"barCount", r->barCount);
    r->barThickness = c.Int(L"barThickness", r->barThickness);
    r->barDistance = c.Int(L"barDistance", r->barDistance);
    r->barOffset = c.Int(L"barOffset", r->barOffset);
    r->barSeparationColor = c.Color(L"barSeparationColor", r->barSeparationColor);
  }
  if (o & 0x400) {
    r->headBuffer = c.Int(L"headBuffer", r->headBuffer);
    r->highPos = c.Int(L"highPos", r->highPos);
    r->lowPos = c.Int(L"lowPos", r->lowPos);
    r->highLevel = c.Int(L"highLevel", r->highLevel);
    r->lowLevel = c.Int(L"lowLevel", r->lowLevel);
  }
  if (o & 0x800) {
    r->recoilDelayLevel = c.Int(L"recoilDelayLevel", r->recoilDelayLevel);
    r->recoilAccelerationLevel = c.Int(L"recoilAccelerationLevel", r->recoilAccelerationLevel);
    r->recoilDelayPeak = c.Int(L"recoilDelayPeak", r->recoilDelayPeak);
    r->recoilAccelerationPeak = c.Int(L"recoilAccelerationPeak", r->recoilAccelerationPeak);
  }
  if (o & 0x1000) {
    // Unlike the two bitmaps at the top, this one depends on an option bit, so it can be loaded
    // only after the options are known.
    c.Bitmap(L"progressIndicationDib", L"dibPressed", &r->progress);
    c.Quad(L"progressIndicationDibPlacement", &r->progressPlacement);
  }
  return ok;
}

// ---- rich edit ---------------------------------------------------------------------------------

bool ReadRichEditTemplate(COVIniFileReader* reader, const wchar_t* section, COVRichEditTemplate* r,
                          COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  r->options = c.Options(r->options);
  if (r->options & 0x8) r->flags = c.Names(L"flags", r->flags);
  // The key is "colorBackground" here, whereas the other readers use "backgroundColor" for a field
  // of the same name.
  if (r->options & 0x80) r->backgroundColor = c.Color(L"colorBackground", r->backgroundColor);
  // The scroll parts of a rich edit are read without an offset key, so whatever offset the part
  // holds stays as it is.
  if (r->options & 0x20) ok = ReadScrollPart(c, L"scrollBarH", &r->scrollH, false) && ok;
  if (r->options & 0x40) ok = ReadScrollPart(c, L"scrollBarV", &r->scrollV, false) && ok;
  return ok;
}

// ---- scroll bar --------------------------------------------------------------------------------

bool ReadScrollBarTemplate(COVIniFileReader* reader, const wchar_t* section, COVScrollBarTemplate* r,
                           COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  r->options = c.Options(r->options);
  if (r->options & 0x8) r->flags = c.Names(L"flags", r->flags);
  // Ties each part to its option bit and key prefix. The two static parts share bit 0x100 and are
  // enabled together. The pointers lead into the record being read, so the table must not outlive
  // this call and cannot be made static.
  const struct {
    unsigned bit;
    const wchar_t* prefix;
    COVScrollPart* part;
  } parts[] = {{0x20, L"buttonLess", &r->buttonLess},
               {0x40, L"buttonMore", &r->buttonMore},
               {0x80, L"faderScroll", &r->faderScroll},
               {0x100, L"staticLess", &r->staticLess},
               {0x100, L"staticMore", &r->staticMore}};
  // All enabled parts are read even after one has failed, so the record is as complete as it can
  // be when false is returned.
  for (const auto& part : parts)
    if (r->options & part.bit) ok = ReadScrollPart(c, part.prefix, part.part, true) && ok;
  return ok;
}

// ---- spin button -------------------------------------------------------------------------------

bool ReadSpinButtonTemplate(COVIniFileReader* reader, const wchar_t* section, COVSpinButtonTemplate* r,
                            COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"defaultUpSpinButtonDib", L"dibStandard", &r->defaultUp);
  c.Bitmap(L"defaultDownSpinButtonDib", L"dibStandard", &r->defaultDown);
  c.Bitmap(L"pressedUpSpinButtonDib", L"dibPressed", &r->pressedUp);
  c.Bitmap(L"pressedDownSpinButtonDib", L"dibPressed", &r->pressedDown);
  c.Bitmap(L"highliteUpSpinButtonDib", L"dibHilite", &r->hiliteUp);
  c.Bitmap(L"highliteDownSpinButtonDib", L"dibHilite", &r->hiliteDown);
  r->options = c.Names(L"options", r->options);
  r->flags = c.Names(L"flags", r->flags);
  c.Quad(L"correction", &r->correction);
  if (r->options & 0x20) {
    // Pairs each key with the first element of a rectangle array in the record. Each of these
    // arrays needs at least three elements, since the loop below writes slots 0 to 2.
    const struct {
      const wchar_t* key;
      RECT* slots;
    } keys[] = {{L"placementUp", r->placementUp},
                {L"placementDown", r->placementDown},
                {L"bordersUp", r->bordersUp},
                {L"bordersDown", r->bordersDown}};
    for (const auto& k : keys) {
      RECT q;
      // One quad in the file serves all three slots, so a placementUp of {0,0,16,10} ends up in
      // placementUp[0], [1] and [2]. An absent key leaves all three alone.
      if (c.Quad(k.key, &q)) k.slots[0] = k.slots[1] = k.slots[2] = q;
    }
  }
  return ok;
}

// ---- static ------------------------------------------------------------------------------------

bool ReadStaticTemplate(COVIniFileReader* reader, const wchar_t* section, COVStaticTemplate* r,
                        COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"backgroundStaticDib", L"dibStandard", &r->background);
  r->options = c.Options(r->options);
  r->flags = ReadFlags(c, r->flags);
  r->textHeight = c.Int(L"textHeight", r->textHeight);
  r->textColor = c.Color(L"textColor", r->textColor);
  c.Quad(L"placement", &r->placement);
  const unsigned o = r->options;
  if (o & 0x10) {
    c.Quad(L"genericOffset", &r->genericOffset);
    r->genericType = c.Names(L"genericType", r->genericType);
  }
  if (o & 0x20) c.Generic(L"genericStruct", &r->generic);
  if (o & 0x100) c.Font(L"font", &r->font);
  if (o & 0x80) r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
  if (o & 0x400) r->disabledColor = c.Color(L"disabledColor", r->disabledColor);
  if (o & 0x800) r->activeColor = c.Color(L"activeColor", r->activeColor);
  if (o & 0x200) c.Quad(L"textOffset", &r->textOffset);
  if (o & 0x2000) c.PairSize(L"minimumTextExtend", &r->minTextExtent);
  if (o & 0x4000) c.PairSize(L"maximumTextExtend", &r->maxTextExtent);
  if (o & 0x10000) {
    // Without a placement the icon bitmap is not loaded, but the count and flags below are still
    // read.
    if (c.Quad(L"iconPlacement", &r->iconPlacement)) c.Bitmap(L"iconStaticDib", L"dibStandard", &r->icon);
    // A count that is still 0 falls back to 1, so a single icon needs no iconCount key; an
    // inherited count of 4 stays 4.
    r->iconCount = c.Int(L"iconCount", r->iconCount == 0 ? 1 : r->iconCount);
    r->iconFlags = c.Names(L"iconFlags", r->iconFlags);
  }
  if (o & 0x80000) r->iconIndex = c.Int(L"iconIndex", r->iconIndex);
  if (o & 0x20000) c.Quad(L"iconOffset", &r->iconOffset);
  if (o & 0x100000) c.Cycles(L"iconAnimation", &r->iconAnimation);
  if (o & 0x40000) r->textFormat = c.Names(L"textFormat", r->textFormat);
  return ok;
}

// ---- button ------------------------------------------------------------------------------------

bool ReadButtonTemplate(COVIniFileReader* reader, const wchar_t* section, COVButtonTemplate* r,
                        COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, r, file)) return false;
  const Ctx c(reader, section, file);
  bool ok = c.Base(r);
  c.Bitmap(L"standardButtonDib", L"dibStandard", &r->standard);
  c.Bitmap(L"pressedButtonDib", L"dibPressed", &r->pressed);
  c.Bitmap(L"disabledButtonDib", L"dibDisabled", &r->disabled);
  c.Bitmap(L"hiliteButtonDib", L"dibHilite", &r->hilite);
  c.Bitmap(L"secondButtonDib", L"dibDisabled", &r->second);
  c.Bitmap(L"thirdButtonDib", L"dibDisabled", &r->third);
  r->options = c.Options(r->options);
  r->flags = ReadFlags(c, r->flags);
  r->extendedFlags = c.Names(L"extendedFlags", r->extendedFlags);
  // The highlighted state follows the normal placement, and there is no separate key for it in
  // this reader. Without a placement key both rectangles keep their earlier values.
  if (c.Quad(L"placement", &r->placement)) r->hilitePlacement = r->placement;
  r->backgroundColor = c.Color(L"backgroundColor", r->backgroundColor);
  const unsigned o = r->options;
  if (o & 0x4000) c.Quad(L"secondDibPlacement", &r->secondPlacement);
  if (o & 0x8000) c.Quad(L"thirdDibPlacement", &r->thirdPlacement);
  if (o & 0x4) r->styleEx = c.Names(L"styleEx", r->styleEx);
  if (o & 0x10) {
    c.Quad(L"genericOffset", &r->genericOffset);
    r->genericType = c.Names(L"genericType", r->genericType);
  }
  if (o & 0x20) c.Generic(L"genericDrawing", &r->generic);
  if (o & 0x40) c.Font(L"font", &r->font);
  if (o & 0x800) {
    r->textColor = c.Color(L"textColor", r->textColor);
    r->pressedColor = c.Color(L"pressedColor", r->pressedColor);
    r->mouseOverColor = c.Color(L"mouseOverColor", r->mouseOverColor);
    r->hiliteColor = c.Color(L"hiliteColor", r->hiliteColor);
    r->disabledColor = c.Color(L"disabledColor", r->disabledColor);
  }
  if (o & 0x80) c.Quad(L"textOffset", &r->textOffset);
  if (o & 0x800000) r->textFormat = c.Names(L"textFormat", r->textFormat);
  if (o & 0x100) c.PairSize(L"minimumTextExtend", &r->minTextExtent);
  if (o & 0x200) c.PairSize(L"maximumTextExtend", &r->maxTextExtent);
  if (o & 0x40000) {
    r->borderStyle = c.Names(L"borderStyle.style", r->borderStyle);
    r->borderWidth = c.Int(L"borderStyle.nBorder", r->borderWidth);
    c.Quad(L"borderStyle.borderRect", &r->borderRect);
    r->borderColor = c.Color(L"borderStyle.borderColor", r->borderColor);
  }
  if (o & 0x10000) {
    c.Bitmap(L"markerButtonDib", L"dibStandard", &r->marker);
    c.Quad(L"markerPlacement", &r->markerPlacement);
  }
  if (o & 0x80000) {
    r->markerColor = c.Color(L"markerColor", r->markerColor);
    c.Quad(L"markerRect", &r->markerRect);
    r->markerStyle = c.Names(L"markerStyle", r->markerStyle);
  }
  if (o & 0x100000) {
    // The index fields are 16 bits wide, hence Names16 here and in the next two groups.
    r->disabledIndex = c.Names16(L"disabledDIBIndex", r->disabledIndex);
    r->disabledCheckedIndex = c.Names16(L"disabledCheckedDIBIndex", r->disabledCheckedIndex);
  }
  if (o & 0x80000000u) {
    r->hoverIndex = c.Names16(L"hoverDIBIndex", r->hoverIndex);
    r->hoverCheckedIndex = c.Names16(L"hoverCheckedDIBIndex", r->hoverCheckedIndex);
  }
  if (o & 0x200000) {
    r->animationIndex = c.Names16(L"animationDIBIndex", r->animationIndex);
    r->animationHighlightIndex = c.Names16(L"animationHighlightDIBIndex", r->animationHighlightIndex);
  }
  if (o & 0x1000000) c.Quad(L"animationType", &r->animationType);
  if (o & 0x400000) r->handledKeys = c.Names(L"handledKeys", r->handledKeys);
  if (o & 0x2000000) {
    // Goes through four states with seven numbered formats each, 28 prefixes in all, for example
    // "multiFormat01.default" or "multiFormat07.disabled". The entries are therefore ordered by
    // state first and by number second.
    for (const wchar_t* state : {L"default", L"highlighted", L"pressed", L"disabled"}) {
      for (int n = 1; n <= 7; ++n) {
        wchar_t number[4];
        // Builds a two-digit number with a terminator, so 3 becomes "03". The keys need the
        // leading zero.
        number[0] = static_cast<wchar_t>(L'0' + n / 10);
        number[1] = static_cast<wchar_t>(L'0' + n % 10);
        number[2] = 0;
        const std::wstring prefix = std::wstring(L"multiFormat") + number + L"." + state;
        const int index = c.Int(prefix + L".index", 0);
        // Index 0 stands for an absent entry. The numbers may have gaps, so the search goes on
        // with the next one.
        if (index == 0) continue;
        COVButtonTemplate::StateFormat format{index, state, {}};
        c.TextEntry(prefix, &format.format);
        // Entries are appended, so those already in the list at this point stay in front of the
        // new ones.
        r->multiFormat.push_back(format);
      }
    }
  }
  if (o & 0x4000000) {
    // The icon bitmap and its alpha for the disabled state are read only together with a
    // placement.
    if (c.Quad(L"iconPlacement", &r->iconPlacement)) {
      c.Bitmap(L"iconStaticDib", L"dibStandard", &r->icon);
      r->iconAlphaInDisabledState = c.Int(L"iconAlphaInDisabledState", r->iconAlphaInDisabledState);
    }
    r->iconCount = c.Int(L"iconCount", r->iconCount == 0 ? 1 : r->iconCount);
    r->iconFlags = c.Names(L"iconFlags", r->iconFlags);
  }
  if (o & 0x10000000) r->iconIndex = c.Int(L"iconIndex", r->iconIndex);
  if (o & 0x8000000) c.Quad(L"iconOffset", &r->iconOffset);
  if (o & 0x20000000) c.Cycles(L"iconAnimation", &r->iconAnimation);
  return ok;
}

// ---- tree-list view ----------------------------------------------------------------------------

namespace {

// Reads the base section into the same record first and lays this section's keys over it. Plain
// values are replaced, while the flag masks and optionBits are ORed and so collect over all
// levels. The option bits tell the user of the record which groups were supplied.
bool ReadTLCView(const Ctx& c, COVTLCViewTemplate* r, tagsOVGUIGenericOptions* placementOptions, int depth) {
  COVIniFileReader* reader = c.Reader();
  std::wstring base;
  // The depth limit ends a chain of sections that name each other or themselves: the recursion
  // goes no deeper than level 16, and reading then continues normally. A base section that does
  // not exist is ignored.
  if (depth < 16 && c.Text(L"baseTemplate", &base, 255) && reader->HasSection(base.c_str())) {
    const Ctx bc(reader, base.c_str(), c.File());
    ReadTLCView(bc, r, placementOptions, depth + 1);
  }
  c.Bitmap(L"standardOVTLCViewDib", L"dibStandard", &r->standard);
  c.Bitmap(L"pressedOVTLCViewDib", L"dibPressed", &r->pressed);
  c.Bitmap(L"hiliteOVTLCViewDib", L"dibHilite", &r->hilite);
  c.Bitmap(L"parentButtonsOVTLCViewDib", L"dibStandard", &r->parentButtons);
  c.Bitmap(L"headerOVTLCViewDib", L"dibStandard", &r->header);
  bool dynamic = false;
  for (auto [key, ref] : {std::pair{L"DynamicHScroll.template", &r->dynamicHScroll},
                          std::pair{L"DynamicVScroll.template", &r->dynamicVScroll}}) {
    std::wstring name;
    bool present = false;
    const COVTemplateRecord* record = c.TemplateRef(key, &name, &present);
    // A name unknown to the file is ignored here; it neither clears the reference nor makes the
    // read fail.
    if (present && c.File()->FindTemplate(name.c_str()) >= 0) {
      *ref = COVTemplateRef{name, record};
      dynamic = true;
    }
  }
  if (dynamic) r->optionBits |= OVTLC_TPL_DYNAMICSCROLL;
  // These bits are added for each section read, with or without flag keys of its own. A name
  // missing from the table contributes 0.
  r->flagsToAdd |= TableValue(L"OVTV_ENABLEKEYBOARD") | TableValue(L"OVTV_MULTISELECT_MOUSE");
  r->flagsToRemove |= TableValue(L"OVTV_VARIABLEITEMHEIGHT");
  // Presence is tested separately from the value, because a key that yields 0 could not be told
  // from an absent one afterwards.
  if (c.Has(L"flagsToRemove") || c.Has(L"flagsToAdd")) r->optionBits |= OVTLC_TPL_FLAGS;
  r->flagsToRemove |= c.Names(L"flagsToRemove", 0);
  r->flagsToAdd |= c.Names(L"flagsToAdd", 0);
  if (c.Has(L"extendedFlagsToRemove") || c.Has(L"extendedFlagsToAdd")) r->optionBits |= OVTLC_TPL_EXFLAGS;
  r->extendedFlagsToRemove |= c.Names(L"extendedFlagsToRemove", 0);
  r->extendedFlagsToAdd |= c.Names(L"extendedFlagsToAdd", 0);
  // hFaderFlagsToAdd is the switch for the whole group: without it the other seven fader keys are
  // not read.
  if (c.Has(L"hFaderFlagsToAdd")) {
    r->optionBits |= OVTLC_TPL_FADERFLAGS;
    r->hFaderExFlagsToAdd = c.Names(L"hFaderExFlagsToAdd", r->hFaderExFlagsToAdd);
    r->hFaderExFlagsToRemove = c.Names(L"hFaderExFlagsToRemove", r->hFaderExFlagsToRemove);
    r->hFaderFlagsToAdd = c.Names(L"hFaderFlagsToAdd", r->hFaderFlagsToAdd);
    r->hFaderFlagsToRemove = c.Names(L"hFaderFlagsToRemove", r->hFaderFlagsToRemove);
    r->vFaderExFlagsToAdd = c.Names(L"vFaderExFlagsToAdd", r->vFaderExFlagsToAdd);
    r->vFaderExFlagsToRemove = c.Names(L"vFaderExFlagsToRemove", r->vFaderExFlagsToRemove);
    r->vFaderFlagsToAdd = c.Names(L"vFaderFlagsToAdd", r->vFaderFlagsToAdd);
    r->vFaderFlagsToRemove = c.Names(L"vFaderFlagsToRemove", r->vFaderFlagsToRemove);
  }
  // The position in this list is the index into the record's colour array, so entries must not be
  // reordered or inserted in the middle. The second member selects the colour reader that is used
  // for the key.
  static const struct {
    const wchar_t* key;
    bool alpha;
  } kColors[15] = {{L"textColor", false},         {L"backgroundColor", false},     {L"cmtColor", false},
                   {L"selectedTextColor", false}, {L"selectedBkgColor", true},     {L"selectedPassiveColor", true},
                   {L"alternativeTextColor", false}, {L"alternativeBkgColor", true}, {L"lineColor", false},
                   {L"frameColor", false},        {L"frameShadowColor", false},    {L"selectedTextBkgColor", true},
                   {L"dotFrameColor", false},     {L"inactiveTextColor", false},   {L"columnSeparatorColor", true}};
  for (int i = 0; i < 15; ++i) {
    if (!c.Has(kColors[i].key)) continue;
    r->colors[i] = kColors[i].alpha ? c.ColorAlpha(kColors[i].key, r->colors[i]) : c.ColorPlain(kColors[i].key, r->colors[i]);
    r->optionBits |= OVTLC_TPL_COLORS;
  }
  if (c.Font(L"font", &r->font)) r->optionBits |= OVTLC_TPL_FONT;
  if (c.Quad(L"placement", &r->placement)) {
    r->optionBits |= OVTLC_TPL_PLACEMENT;
    c.Quad(L"borders", &placementOptions->borders);
    // Defaults for the edges and the centre are set before the generic options are read, so values
    // found under "generic" override them. They are applied only when the section has a placement.
    placementOptions->left = 4;
    placementOptions->top = 2;
    placementOptions->right = 4;
    placementOptions->bottom = 2;
    placementOptions->center = 1;
    c.Generic(L"generic", placementOptions);
  }
  // The opened-state rectangle is looked at only when the closed one exists, since the option bit
  // covers the pair.
  if (c.Quad(L"placementParentClosed", &r->placementParentClosed)) {
    c.Quad(L"placementParentOpened", &r->placementParentOpened);
    r->optionBits |= OVTLC_TPL_PARENTBUTTONS;
  }
  POINT offset;
  if (c.Pair(L"offset", &offset)) {
    r->optionBits |= OVTLC_TPL_PARTS;
    // The main rectangle is the size of the placement moved to the origin: {10,20,210,320} gives
    // {0,0,200,300}. This needs the placement to have been read already.
    r->mainRect = RECT{0, 0, SaturatedSub(r->placement.right, r->placement.left),
                       SaturatedSub(r->placement.bottom, r->placement.top)};
    // The index in this list is the slot in parts. The scroll handling further down uses slots 1
    // to 6 by number, so the order must stay as it is.
    static const wchar_t* const kParts[9] = {L"headctrl", L"vscroll",  L"faderup",        L"faderdown", L"hscroll",
                                             L"faderleft", L"faderright", L"foregroundclip", L"treelist"};
    for (int i = 0; i < 9; ++i) {
      RECT q;
      if (!c.Quad(kParts[i], &q)) continue;
      // A header given as all zeros gets a width of 100, which carries it past the next test. For
      // the other parts all zeros means not supplied, and the slot is left alone.
      if (i == 0 && IsEmptyRect(q)) q = RECT{0, 0, 100, 0};
      if (IsEmptyRect(q)) continue;
      // Part positions in the file are relative to the same origin as the offset, so it is
      // subtracted from both corners: with an offset of (10,20), {110,30,126,200} becomes
      // {100,10,116,180}. The size does not change.
      r->parts[i] = RECT{SaturatedSub(q.left, offset.x), SaturatedSub(q.top, offset.y), SaturatedSub(q.right, offset.x),
                         SaturatedSub(q.bottom, offset.y)};
    }
    r->flagsToRemove |= TableValue(L"OVTV_DYNAMIC_WINCONTROLS");
  }
  if (c.PairSize(L"minimumMainSize", &r->minimumMainSize)) r->optionBits |= OVTLC_TPL_MINSIZE;
  if (c.Quad(L"headerPlacement", &r->headerPlacement)) {
    r->optionBits |= OVTLC_TPL_HEADER;
    c.Quad(L"headerBorders", &r->headerBorders);
    // With a header placement but no text flags, this constant is stored, even if the base section
    // had supplied other flags.
    r->headerTextFlags = c.Has(L"headerTextFlags") ? c.Names(L"headerTextFlags", 0) : 0x8025;
    r->headerStates = c.Int(L"headerStates", r->headerStates);
    r->headerMouseOverState = c.Int(L"headerMouseOverState", r->headerMouseOverState);
    r->headerPressedState = c.Int(L"headerPressedState", r->headerPressedState);
  }
  for (auto [key, field] : {std::pair{L"headerTextColor", &r->headerTextColor},
                            std::pair{L"headerDividerColor", &r->headerDividerColor},
                            std::pair{L"headerBackgroundColor", &r->headerBackgroundColor}}) {
    if (!c.Has(key)) continue;
    *field = c.ColorPlain(key, *field);
    r->optionBits |= OVTLC_TPL_HEADERCOLORS;
  }
  if (c.Font(L"headerFont", &r->headerFont)) r->optionBits |= OVTLC_TPL_HEADERFONT;
  if (c.PairSize(L"foregroundCorners", &r->foregroundCorners)) r->optionBits |= OVTLC_TPL_CORNERS;
  if (c.PairSize(L"bigIconSize", &r->bigIconSize)) r->optionBits |= OVTLC_TPL_BIGICON;
  r->itemHeight = c.Int(L"itemHeight", r->itemHeight);
  // Tests the stored value and not the key, so a height taken over from a base section sets the
  // bit as well. Zero means that no height was given; the child indent works in the same way.
  if (r->itemHeight != 0) r->optionBits |= OVTLC_TPL_ITEMHEIGHT;
  r->childIndent = c.Int(L"childIndent", r->childIndent);
  if (r->childIndent != 0) r->optionBits |= OVTLC_TPL_CHILDINDENT;
  if (r->optionBits & OVTLC_TPL_DYNAMICSCROLL) {
    const unsigned dynamicControls = TableValue(L"OVTV_DYNAMIC_WINCONTROLS");
    const unsigned custom = TableValue(L"OVTVX_CUSTOM_WINCONTROLS");
    // The parts block above may have put the dynamic-controls bit into the mask of flags to
    // remove. Dynamic scrolling needs it added, so it is set in one mask and cleared in the other,
    // which keeps the two from contradicting each other. This has to run after that block.
    r->flagsToAdd |= dynamicControls;
    r->flagsToRemove &= ~dynamicControls;
    r->extendedFlagsToAdd |= custom;
    r->extendedFlagsToRemove &= ~custom;
    RECT& vscroll = r->parts[1];
    RECT& hscroll = r->parts[4];
    // The vertical bar takes over the space of its two fader buttons, from the top of slot 2 to
    // the bottom of slot 3, and the horizontal bar does the same with slots 5 and 6. The button
    // slots are emptied only afterwards, because their edges are needed here.
    vscroll.top = r->parts[2].top;
    vscroll.bottom = r->parts[3].bottom;
    hscroll.left = r->parts[5].left;
    hscroll.right = r->parts[6].right;
    r->parts[2] = r->parts[3] = r->parts[5] = r->parts[6] = RECT{0, 0, 0, 0};
  }
  return true;
}

}  // namespace

// The entry point for a tree-list view, starting the recursion at depth 0. A section that does not
// exist gives false and leaves the record and the placement options untouched.
bool ReadTLCViewTemplate(COVIniFileReader* reader, const wchar_t* section, COVTLCViewTemplate* record,
                         tagsOVGUIGenericOptions* placementOptions, COVControlTemplateCacheEntry* file) {
  if (!Ready(reader, section, record, file) || placementOptions == nullptr) return false;
  if (!reader->HasSection(section)) return false;
  return ReadTLCView(Ctx(reader, section, file), record, placementOptions, 0);
}

bool ApplyOVTLCViewTemplate(IOVTLCViewTemplateTarget* view, COVControlTemplateCacheEntry* file, const wchar_t* name) {
  if (view == nullptr || file == nullptr || name == nullptr || file->GetReader() == nullptr ||
      COVStringAndIntTable::GetInstance() == nullptr)
    return false;
  COVTLCViewTemplate record;
  tagsOVGUIGenericOptions placement;
  // The result is not looked at: for an unknown section name the view receives the record as
  // constructed, and the call still returns true. True therefore says that the view was handed a
  // record, not that the section was found.
  ReadTLCViewTemplate(file->GetReader(), name, &record, &placement, file);
  // Both objects are locals that end with this call, so a target has to copy what it wants to
  // keep.
  view->ApplyTLCViewTemplate(record, placement);
  return true;
}

// ---- classes -----------------------------------------------------------------------------------

const COVTemplateClass* FindTemplateClass(const wchar_t* className) {
  // Each row must use the same record type for the factory and the reader; otherwise the cast in
  // ReadAs fails and the read returns false. The table is static, so the returned pointers stay
  // valid and callers do not own them. The tree-list view has no row because its reader needs an
  // extra argument.
  static const COVTemplateClass kClasses[] = {
      {L"COV_UniButton", Make<COVButtonTemplate>, ReadAs<COVButtonTemplate, ReadButtonTemplate>},
      {L"COV_Static", Make<COVStaticTemplate>, ReadAs<COVStaticTemplate, ReadStaticTemplate>},
      {L"COV_ColorFrame", Make<COVColorFrameTemplate>, ReadAs<COVColorFrameTemplate, ReadColorFrameTemplate>},
      {L"COV_Edit", Make<COVEditTemplate>, ReadAs<COVEditTemplate, ReadEditTemplate>},
      {L"COV_Fader", Make<COVFaderTemplate>, ReadAs<COVFaderTemplate, ReadFaderTemplate>},
      {L"COV_ComboBox", Make<COVComboBoxTemplate>, ReadAs<COVComboBoxTemplate, ReadComboBoxTemplate>},
      {L"COV_ListBox", Make<COVListBoxTemplate>, ReadAs<COVListBoxTemplate, ReadListBoxTemplate>},
      {L"COV_PeakMeterCtrl", Make<COVPeakMeterTemplate>, ReadAs<COVPeakMeterTemplate, ReadPeakMeterTemplate>},
      {L"COV_ScrollBar", Make<COVScrollBarTemplate>, ReadAs<COVScrollBarTemplate, ReadScrollBarTemplate>},
      {L"COV_SpinButtonCtrl", Make<COVSpinButtonTemplate>, ReadAs<COVSpinButtonTemplate, ReadSpinButtonTemplate>},
      {L"COV_RichEditCtrlEx", Make<COVRichEditTemplate>, ReadAs<COVRichEditTemplate, ReadRichEditTemplate>},
      {L"COV_DateTimeCtrl", Make<COVDateTimeTemplate>, ReadAs<COVDateTimeTemplate, ReadDateTimeTemplate>},
      {L"COV_FarbTafelCtrl", Make<COVColorTableTemplate>, ReadAs<COVColorTableTemplate, ReadColorTableTemplate>},
      {L"COV_Knob", Make<COVKnobTemplate>, ReadAs<COVKnobTemplate, ReadKnobTemplate>},
      {L"COV_Menu", Make<COVMenuTemplate>, ReadAs<COVMenuTemplate, ReadMenuAsTemplate>},
      {L"COV_ColorWheel", Make<COVColorWheelTemplate>, ReadAs<COVColorWheelTemplate, ReadColorWheelTemplate>},
      {L"COV_BeautyDialog", Make<COVDialogTemplate>, ReadAs<COVDialogTemplate, ReadDialogTemplate>},
  };
  if (className == nullptr) return nullptr;
  for (const COVTemplateClass& cls : kClasses) {
    // Letter case does not matter, so "cov_knob" finds COV_Knob. The whole name has to match.
    if (sonvera::text::EqualsNoCase(cls.name, className)) return &cls;
  }
  // An unknown class is reported as null, just like a null name, so callers have to check before
  // using the entry.
  return nullptr;
}
