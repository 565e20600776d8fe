#pragma once
// The library's numbers: how many audio, picture and video files it holds,
// their sizes and playing times, its genres, artists and albums, and how
// many titles carry similarity information. The statistics dialog shows
// them; the usage statistics record them with their survey.

#include <cstdint>

class CCRMSurveySource;
class CUserInterfaceCallback;

// Fourteen figures in the order the survey stores them. Sizes are whole
// MiB, lengths whole minutes.
struct LibraryStatistics {
  int32_t pictures = 0;
  int32_t audioFiles = 0;
  int32_t videos = 0;
  int32_t albumFiles = 0;     // records with the extension "ALB"
  int32_t playlistFiles = 0;  // records with the extension "VUZ"
  int32_t genres = 0;         // distinct genres of the audio records
  int32_t albums = 0;         // distinct albums of the audio records
  int32_t artists = 0;        // distinct artists of the audio records
  int32_t audioSizeMiB = 0;
  int32_t videoSizeMiB = 0;
  int32_t pictureSizeMiB = 0;
  int32_t audioMinutes = 0;
  int32_t videoMinutes = 0;
  int32_t withSimilarity = 0;  // audio records whose stream flags are 1
};

// Gathered by CDatabaseHandler::GatherStatistics (maintenance/DatabaseHandler.h).

// The survey's source of the library's numbers: the figures as its fourteen
// words; everything else as the default source answers it.
CCRMSurveySource* GetLibrarySurveySource();
