#pragma once
// One stored settings slot of digital audio extraction ("DAC_DRIVE0" to
// "DAC_DRIVE3"; the application keeps four, loaded at start-up and stored
// at exit, and hands them to the CD drive manager).

struct CDacSettingsSlot {
  unsigned char driveNumber = 0;
  int lazyCheck = 0, maxSectors = 0, syncSectors = 0, mode = 0, speed = 0, daTest = 0, spinUpMode = 0,
      spinUpTime = 0, useLastReadable = 0, useC2 = 0, spinDown = 0, useParanoid = 0, minParanoid = 5,
      maxParanoid = 20, cdText = 1, standardToc = 0, extendedTocFormat = 0;
};
