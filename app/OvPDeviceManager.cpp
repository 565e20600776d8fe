/*
 * Keeps the encoder settings in step with their stored values: construction loads them through
 * CRegInt objects into m_settings and m_convertType, and destruction writes the members back, so a
 * change made in between lasts.
 */
#include "app/OvPDeviceManager.h"

#include "config/RegistrySettings.h"

COvPDeviceManager::COvPDeviceManager(int defaultType) : m_defaultType(defaultType) { LoadSettings(); }

COvPDeviceManager::~COvPDeviceManager() { SaveSettings(); }

void COvPDeviceManager::LoadSettings() {
  CRegInt type(L"Portable", L"EncSet", m_defaultType, 0);
  CRegInt bitRate(L"Portable", L"EncBitRate", 128000, 0);
  CRegInt convertType(L"Portable", L"ConvertType", 1, 0);
  type.Load();
  bitRate.Load();
  convertType.Load();
  // Starting from an empty struct keeps a repeated load from carrying over fields of the previous
  // type.
  m_settings = EncoderSettings{};
  CAudioEncoder::InitDefaultSettings(type, &m_settings);
  // Follows InitDefaultSettings so that the stored rate, or 128000 without one, has the last word.
  CAudioEncoder::SetBitrate(bitRate, &m_settings);
  m_convertType = convertType;
}

void COvPDeviceManager::SaveSettings() {
  // A setting equal to its default is not written: these defaults are
  // none of the values, so all four are always written.
  constexpr int kNever = -2147483647 - 1;
  CRegInt type(L"Portable", L"EncSet", kNever, 0);
  CRegInt bitRate(L"Portable", L"EncBitRate", kNever, 0);
  CRegInt convertType(L"Portable", L"ConvertType", kNever, 0);
  CRegInt device(L"Portable", L"DeviceNum", kNever, 0);
  type = m_settings.type;
  bitRate = CAudioEncoder::GetBitrate(&m_settings);
  convertType = m_convertType;
  device = m_deviceNum;
  type.Store();
  bitRate.Store();
  convertType.Store();
  device.Store();
}
