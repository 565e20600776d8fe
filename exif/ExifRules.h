/*
 * Gives the tag table one common signature to point at, so that a row can name any of these
 * functions as the converter for its value. A rule reads from the tag it is given and hands the
 * result back through the reference. Some rules return the error code of a failed read, others
 * return eOk and leave the text as the caller passed it, so eOk alone does not prove that text was
 * written.
 */
#pragma once
// The value rules: one small function per kind of value, turning a tag's
// value into readable text in the chosen language.

#include "exif/ExifModel.h"

namespace OvExif {
EError RuleAperture(const CExifTag& tag, OvString& text);
EError RuleByte(const CExifTag& tag, OvString& text);
EError RuleColorSpace(const CExifTag& tag, OvString& text);
EError RuleComment(const CExifTag& tag, OvString& text);
EError RuleCompression(const CExifTag& tag, OvString& text);
EError RuleDate(const CExifTag& tag, OvString& text);
EError RuleDms(const CExifTag& tag, OvString& text);
EError RuleEW(const CExifTag& tag, OvString& text);
EError RuleExpProgram(const CExifTag& tag, OvString& text);
EError RuleExposure(const CExifTag& tag, OvString& text);
EError RuleFlash(const CExifTag& tag, OvString& text);
EError RuleFnumber(const CExifTag& tag, OvString& text);
EError RuleFocal(const CExifTag& tag, OvString& text);
EError RuleFocal35(const CExifTag& tag, OvString& text);
EError RuleLightSource(const CExifTag& tag, OvString& text);
EError RuleMetering(const CExifTag& tag, OvString& text);
EError RuleNS(const CExifTag& tag, OvString& text);
EError RuleOrientation(const CExifTag& tag, OvString& text);
EError RulePhotometric(const CExifTag& tag, OvString& text);
EError RulePlanar(const CExifTag& tag, OvString& text);
EError RuleRatio(const CExifTag& tag, OvString& text);
// One rule may serve several rows: this one words both the resolution unit and the focal plane
// resolution unit.
EError RuleResUnit(const CExifTag& tag, OvString& text);
EError RuleSensing(const CExifTag& tag, OvString& text);
EError RuleShort(const CExifTag& tag, OvString& text);
EError RuleShutter(const CExifTag& tag, OvString& text);
EError RuleSratio(const CExifTag& tag, OvString& text);
EError RuleText(const CExifTag& tag, OvString& text);
EError RuleUnsigned(const CExifTag& tag, OvString& text);
EError RuleVersion(const CExifTag& tag, OvString& text);
EError RuleYCbCrPos(const CExifTag& tag, OvString& text);
}  // namespace OvExif
