// A device's progress: the overall fraction from counted work and the
// plug-in's position, the go-on flag after a reset, the status text.

#include <gtest/gtest.h>

#include "portable/devices/PortableProgress.h"

namespace {

using portable::CPortableProgress;
using portable::CRCPtr;

TEST(PortableProgress, FractionCountsWorkAndThePluginsPosition) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
  progress->AddWork(1);
  progress->AddWork(1);
  progress->SetItem(L"a.mp3", 0, 100);
  progress->SetPosition(50);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 0.25);
  progress->DoneWork(1);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 0.5);
  EXPECT_FALSE(progress->IsIdle());
  progress->DoneWork(1);
  EXPECT_TRUE(progress->IsIdle());
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
}

TEST(PortableProgress, WorkTakenBackLeavesTheRestOfTheBatch) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  progress->AddWork(1);
  progress->AddWork(1);
  progress->RemoveWork(1);
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 0.0);
  EXPECT_TRUE(progress->IsBusy());
  progress->DoneWork(1);
  EXPECT_FALSE(progress->IsBusy());
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
}

TEST(PortableProgress, AResetStopsTheRunningOperationOnce) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  EXPECT_EQ(progress->Continue(), 1);
  progress->Reset();
  EXPECT_EQ(progress->Continue(), 0);
  EXPECT_EQ(progress->Continue(), 1);
  progress->Reset();
  progress->AddWork(1);  // arms the flag again
  EXPECT_EQ(progress->Continue(), 1);
}

TEST(PortableProgress, StatusTextOfABusyDeviceWithoutCountedWork) {
  CRCPtr<CPortableProgress> progress(new CPortableProgress);
  progress->AddWork(0);
  EXPECT_TRUE(progress->IsBusy());
  EXPECT_DOUBLE_EQ(progress->GetFraction(), 1.0);
  // The status set at construction stays until a reset or a clear.
  EXPECT_EQ(progress->GetStatusText(), L"");
  progress->ClearStatusText();
  EXPECT_EQ(progress->GetStatusText(), L"Arbeite...");
  progress->SetStatusText(L"Kopiere");
  progress->AddWork(1);
  EXPECT_EQ(progress->GetStatusText(), L"Kopiere");
  progress->Reset();
  EXPECT_EQ(progress->GetStatusText(), L"");
}

}  // namespace
