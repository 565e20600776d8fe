/*
 * Holds one process-wide job factory in an atomic pointer; MakeWebradioJob copies the pointer once
 * and calls that copy, so removing the factory in between cannot cause a call through null.
 */
#include "webradio/WebradioJobs.h"

#include <atomic>

const wchar_t* const kWebradioRecordingNotAvailable =
    L"Die Aufnahme von Webradio-Sendern ist in dieser Version nicht verf\u00fcgbar.";

namespace {
std::atomic<WebradioJobFactory> g_factory{nullptr};
}

WebradioJobFactory SetWebradioJobFactory(WebradioJobFactory factory) { return g_factory.exchange(factory); }

CJob* MakeWebradioJob(EWebradioJobKind kind, const CRadioDef* station) {
  WebradioJobFactory factory = g_factory.load();
  return factory != nullptr ? factory(kind, station) : nullptr;
}

bool CanMakeWebradioJobs() { return g_factory.load() != nullptr; }
