/*
 * Forwards the parameter bridge's calls to one audio effect, and answers false, null or nothing
 * when there is none. Data blocks come from the effect's parameter buffers, which may move when a
 * call asks for more than they hold.
 */
#include "effects/FxBridgeLink.h"

#include <cstring>

#include "effects/AudioEffect.h"
#include "effects/EffectParameters.h"

namespace {
// Must equal what CAudioParameterByteBuffer::GetType returns.
constexpr int kDataParameterKind = 8;
}

bool CAudioEffectBridgeLink::BridgeFindParam(int id, float* value, float* minimum, float* maximum,
                                             float* defaultValue) {
  // The range lookup doubles as the test that the id exists; when it fails, value is not written.
  if (m_effect == nullptr || !m_effect->GetParamRangeById(id, minimum, maximum, defaultValue)) return false;
  if (value != nullptr) *value = m_effect->GetParamValueById(id);
  return true;
}

void CAudioEffectBridgeLink::BridgeSetParam(int id, float value, bool notify) {
  if (m_effect != nullptr) m_effect->SetParamValueById(id, value, notify);
}

bool CAudioEffectBridgeLink::BridgeStateFlag(int flag) {
  if (m_effect == nullptr) return false;
  if (flag == 1) return m_effect->IsBypassed();
  if (flag == 2) return !m_effect->IsEnabled();
  return false;
}

void CAudioEffectBridgeLink::BridgeSetBypass(bool on) {
  if (m_effect != nullptr) m_effect->SetBypass(on, 0, false);
}

void CAudioEffectBridgeLink::BridgeSwitchOn() {
  if (m_effect != nullptr) m_effect->SetEnabled(true, 0, false);
}

float* CAudioEffectBridgeLink::BridgeDataBlock(int id, int count) {
  if (m_effect == nullptr) return nullptr;
  CAudioParameterBuffer* buffer = m_effect->FindBuffer(id);
  // Only float blocks can be handed out as floats.
  if (buffer == nullptr || buffer->GetElementSize() != static_cast<int>(sizeof(float))) return nullptr;
  // A larger count can move the block, so a pointer from an earlier call must not be kept across
  // this one.
  return static_cast<float*>(buffer->GetData(count));
}

bool CAudioEffectBridgeLink::BridgeSendData(int id, const void* data, int length) {
  if (m_effect == nullptr || data == nullptr || length < 0) return false;
  CAudioParameterBuffer* buffer = m_effect->FindBuffer(id);
  if (buffer == nullptr || buffer->GetType() != kDataParameterKind) return false;
  // Byte buffers have one-byte elements, so length serves as the element count. Shorter data
  // leaves the old tail in place.
  void* target = buffer->GetData(length);
  if (target == nullptr) return false;
  std::memcpy(target, data, static_cast<size_t>(length));
  // Sent after the copy, so the effect reacts to the new bytes.
  m_effect->OnParamChanged(id);
  return true;
}
