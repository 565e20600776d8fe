#pragma once
// COvPDeviceManager: the device encoding settings of section "Portable"
// ("EncSet" the encoder type, "EncBitRate", "ConvertType", "DeviceNum"),
// loaded when the application makes it at start-up and saved when it goes
// at the end.

#include "media/detail/AudioEncoder.h"

class COvPDeviceManager {
 public:
  // `defaultType`: the encoder type when none is stored (the conversion's
  // first one, the WAV writer, unless told otherwise).
  explicit COvPDeviceManager(int defaultType = eEncWave);
  ~COvPDeviceManager();
  COvPDeviceManager(const COvPDeviceManager&) = delete;
  COvPDeviceManager& operator=(const COvPDeviceManager&) = delete;

  const EncoderSettings& GetSettings() const { return m_settings; }
  int GetConvertType() const { return m_convertType; }

  void LoadSettings();
  void SaveSettings();

 private:
  EncoderSettings m_settings{};
  int m_convertType = 1;
  int m_deviceNum = 0;
  int m_defaultType;
};
