/*
 * Keeps the one installed cover tip in an atomic pointer that is swapped and read without a lock.
 */
#include "appgui/ListCoverTip.h"

#include <atomic>

namespace {
std::atomic<IListCoverTip*> g_tip{nullptr};
}

IListCoverTip* SetListCoverTip(IListCoverTip* tip) { return g_tip.exchange(tip); }
IListCoverTip* GetListCoverTip() { return g_tip.load(); }
