/*
 * Hooks the AAC LC, AAC Plus and ACM encoders into the type dispatch of CAudioEncoder. Each type
 * has one constant table of routines; RegisterAacAcmEncoders hands over its address, and the
 * dispatch then calls through it. The option dialogs come in separately through two atomic
 * pointers that are read at every call, so they can be installed or taken away before or after
 * registration.
 */
#include "conversion/AacAcmEncoders.h"

#include <atomic>
#include <new>

#include "conversion/AACEncoder.h"
#include "conversion/ACMEncoder.h"

namespace {

std::atomic<conversion::CodecOptionsDialog> g_aacDialog{nullptr};
std::atomic<conversion::CodecOptionsDialog> g_acmDialog{nullptr};

BOOL ShowAac(int type, CWnd* parent, BYTE* params) {
  conversion::CodecOptionsDialog dialog = g_aacDialog.load();
  // The installed dialog takes the type last; without a dialog the answer is FALSE, as if the user
  // had cancelled.
  return dialog != nullptr ? dialog(parent, params, type) : FALSE;
}

const EncoderTypeRoutines kAacLc = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &CAACLcEncoder::InitDefaultSettings;
  r.showOptionsDialog = [](CWnd* parent, BYTE* params) { return ShowAac(eEncAacLc, parent, params); };
  r.create = []() -> CAudioEncoder* {
    // Availability is asked at each creation, so null means either no usable encoder or no memory.
    return CAACEncoder::IsAvailable(eEncAacLc) ? new (std::nothrow) CAACLcEncoder() : nullptr;
  };
  return r;
}();

const EncoderTypeRoutines kAacPlus = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &CAACPlusEncoder::InitDefaultSettings;
  r.showOptionsDialog = [](CWnd* parent, BYTE* params) { return ShowAac(eEncAacPlus, parent, params); };
  r.create = []() -> CAudioEncoder* {
    return CAACEncoder::IsAvailable(eEncAacPlus) ? new (std::nothrow) CAACPlusEncoder() : nullptr;
  };
  return r;
}();

const EncoderTypeRoutines kAcm = [] {
  EncoderTypeRoutines r;
  r.initDefaults = &CACMEncoder::InitDefaultSettings;
  r.bitrateByIndex = &CACMEncoder::GetBitrateByIndex;
  r.setBitrate = &CACMEncoder::SetBitrate;
  r.showOptionsDialog = [](CWnd* parent, BYTE* params) -> BOOL {
    conversion::CodecOptionsDialog dialog = g_acmDialog.load();
    // The dialog's answer is dropped: ACM reports TRUE even when no dialog is installed.
    if (dialog != nullptr) dialog(parent, params, eEncAcm);
    return TRUE;
  };
  r.create = []() -> CAudioEncoder* { return new (std::nothrow) CACMEncoder(); };
  return r;
}();

}  // namespace

namespace conversion {

void RegisterAacAcmEncoders() {
  CAudioEncoder::RegisterType(eEncAacLc, &kAacLc);
  CAudioEncoder::RegisterType(eEncAacPlus, &kAacPlus);
  CAudioEncoder::RegisterType(eEncAcm, &kAcm);
}

void UnregisterAacAcmEncoders() {
  CAudioEncoder::RegisterType(eEncAacLc, nullptr);
  CAudioEncoder::RegisterType(eEncAacPlus, nullptr);
  CAudioEncoder::RegisterType(eEncAcm, nullptr);
}

void SetCodecOptionsDialogs(CodecOptionsDialog aac, CodecOptionsDialog acm) {
  g_aacDialog.store(aac);
  g_acmDialog.store(acm);
}

}  // namespace conversion
