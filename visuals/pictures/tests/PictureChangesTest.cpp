// Change requests on held pictures: the modified state and its mark, the
// rotation steps and edit blocks a request carries (the pixels loaded again
// for the ones that need new pixels, judged against ImageMagick), the
// settings handed back, the file-name request and its commit, temporary
// copies, and the thumbnail import's detachable holders.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

using sonvera::testing::RunTool;

std::string Host(const std::string& name) { return sonvera::testing::TestRoot() + "/changes-" + name; }
std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }
bool Exists(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0;
}

// A 64 x 48 picture: a gradient with a saturated red block at the top left.
std::string MakePicture(const std::string& name) {
  const std::string path = Host(name);
  const auto r = RunTool({"convert", "-size", "64x48", "gradient:#3060C0-#E0C040", "-fill", "#FF0000", "-draw",
                          "rectangle 0,0 15,11", "-depth", "8", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

CTzRef<CTzBitmap> Loaded(const std::string& host) {
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  SPictureSettings settings;
  settings.applyPhotoEdits = 1;
  settings.loadAtOnce = 1;
  EXPECT_EQ(bitmap->Load(Win(host), settings), 1);
  return bitmap;
}

SPictureSettings Request(const CTzBitmap& bitmap) {
  SPictureSettings settings = bitmap.GetSettings();
  settings.changeRequest = SPictureChangeRequest{};
  return settings;
}

// A pixel of the held picture, top-down (blue, green, red).
const BYTE* Pixel(CTzBitmapWrapper* held, int x, int y) {
  int w = 0, h = 0;
  held->GetSize(&w, &h);
  return held->GetBits() + static_cast<size_t>(h - 1 - y) * CTzBitmapWrapper::Stride(w) + x * 3;
}

std::string g_renamedFrom, g_renamedTo;
int RenameForTest(const wchar_t* oldPath, const wchar_t* newPath) {
  using sonvera::win32::MapPurpose;
  if (!sonvera::win32::MapToHostPath(oldPath, MapPurpose::Existing, g_renamedFrom) ||
      !sonvera::win32::MapToHostPath(newPath, MapPurpose::Create, g_renamedTo))
    return 0;
  return std::rename(g_renamedFrom.c_str(), g_renamedTo.c_str()) == 0 ? 1 : 0;
}

}  // namespace

// The mark from outside wins over the flag; clearing the flag clears the
// mark; only the first setting marks the picture for rendering anew.
TEST(PictureChanges, ModifiedStateWithItsMarkAndTheRenderRequest) {
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  EXPECT_EQ(bitmap->IsModified(), 0);
  bitmap->SetChangeMark(5);
  EXPECT_EQ(bitmap->IsModified(), 1);
  bitmap->SetModified(0);
  EXPECT_EQ(bitmap->IsModified(), 0) << "clearing the flag clears the mark";

  bitmap->SetModified(1);
  EXPECT_EQ(bitmap->GetGeometry().renderDirty, 1);
  SPictureGeometry geometry = bitmap->GetGeometry();
  geometry.renderDirty = 0;
  bitmap->SetGeometry(geometry);
  bitmap->SetModified(1);
  EXPECT_EQ(bitmap->GetGeometry().renderDirty, 0) << "an already modified picture is not marked again";
}

// A rotation step is added and brought into [0, 360) by one turn; the
// pixels load again turned (the bounding box of a quarter turn swaps the
// sides) with the requested edits kept, and the crop aspect is dropped.
TEST(PictureChanges, RotationStepsTurnTheHeldPixels) {
  const std::string path = MakePicture("turn.png");
  struct {
    double start, step, rotation;
    int width, height;
  } const cases[] = {{20, 350, 10, -1, -1}, {10, -30, 340, -1, -1}, {0, 90, 90, 48, 64}, {270, 90, 0, 64, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    CTzRef<CTzBitmap> bitmap = Loaded(path);
    SPhotoEdits edits = bitmap->GetPhotoEdits();
    edits.rotation = c.start;
    edits.cropAspect = 1.5;
    bitmap->SetPhotoEdits(edits);
    SPictureSettings settings = Request(*bitmap.Get());
    settings.changeRequest.rotationStep = c.step;
    SPhotoEdits out;
    SPictureGeometry geometry;
    ASSERT_NE(bitmap->ApplySettings(settings, &geometry, &out), nullptr);
    EXPECT_DOUBLE_EQ(out.rotation, c.rotation);
    EXPECT_EQ(out.cropAspect, 0.0);
    EXPECT_EQ(bitmap->IsModified(), 1);
    if (c.width > 0) {
      int w = 0, h = 0;
      bitmap->GetPixelHolder()->GetSize(&w, &h);
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
  }
}

// A palette request (greyscale) makes new pixels: every pixel is
// (77 R + 150 G + 29 B) >> 8 of ImageMagick's decode of the file; a tone
// request changes the settings and keeps the held pixels.
TEST(PictureChanges, PaletteRequestReloadsGreyToneRequestKeepsThePixels) {
  const std::string path = MakePicture("grey.png");
  CTzRef<CTzBitmap> bitmap = Loaded(path);
  CTzBitmapWrapper* before = bitmap->GetPixelHolder();
  SPictureSettings tone = Request(*bitmap.Get());
  tone.changeRequest.bits = SPictureChangeRequest::eTone;
  for (int i = 0; i < 8; ++i) tone.changeRequest.edits.tone[i] = 10 + i;
  bitmap->ApplySettings(tone, nullptr, nullptr);
  EXPECT_EQ(bitmap->GetPixelHolder(), before) << "a tone change needs no new pixels";
  EXPECT_EQ(bitmap->GetPhotoEdits().tone[7], 17);

  SPictureSettings grey = Request(*bitmap.Get());
  grey.changeRequest.bits = SPictureChangeRequest::ePalette;
  grey.changeRequest.edits.paletteOn = 1;
  grey.changeRequest.edits.paletteMode = 1;
  bitmap->ApplySettings(grey, nullptr, nullptr);
  CTzBitmapWrapper* held = bitmap->GetPixelHolder();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(bitmap->GetPhotoEdits().tone[7], 17) << "the reload keeps the earlier requests";
  const auto rgb = RunTool({"convert", path, "-depth", "8", "rgb:-"});
  ASSERT_EQ(rgb.exitCode, 0);
  ASSERT_EQ(rgb.out.size(), 64u * 48u * 3u);
  int worst = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const auto* want = reinterpret_cast<const unsigned char*>(rgb.out.data()) + (y * 64 + x) * 3;
      const int expected = (77 * want[0] + 150 * want[1] + 29 * want[2]) >> 8;
      const BYTE* p = Pixel(held, x, y);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
      worst = std::max(worst, std::abs(p[0] - expected));
    }
  }
  EXPECT_LE(worst, 1);
  EXPECT_EQ(Pixel(held, 2, 2)[0], 76) << "pure red turns 77 x 255 >> 8";
}

// A crop request takes the rectangle and loads again; the settings handed
// back carry it with the geometry, and the fit kind is the bitmap's.
TEST(PictureChanges, CropRequestIsHandedBackWithTheGeometry) {
  const std::string path = MakePicture("crop.png");
  CTzRef<CTzBitmap> bitmap = Loaded(path);
  bitmap->SetFittedByHeight(0);
  SPictureSettings settings = Request(*bitmap.Get());
  settings.changeRequest.bits = SPictureChangeRequest::eCropRect;
  settings.changeRequest.edits.cropLeft = 0.25;
  settings.changeRequest.edits.cropRight = 0.75;
  settings.changeRequest.edits.cropTop = 0.0;
  settings.changeRequest.edits.cropBottom = 0.5;
  settings.changeRequest.edits.cropAspect = 4.0 / 3.0;
  SPhotoEdits out;
  SPictureGeometry geometry;
  bitmap->ApplySettings(settings, &geometry, &out);
  EXPECT_EQ(out.cropLeft, 0.25);
  EXPECT_EQ(out.cropBottom, 0.5);
  EXPECT_DOUBLE_EQ(out.cropAspect, 4.0 / 3.0);
  EXPECT_EQ(geometry.pictureWidth, 64);
  EXPECT_EQ(geometry.pictureHeight, 48);
  EXPECT_EQ(geometry.fitted, 0);
}

// A requested file name: dropped when it is the picture's own; otherwise
// applied at the commit, made valid for the file system first; a temporary
// copy never commits and goes with its side-car when the bitmap goes.
TEST(PictureChanges, FileNameRequestsAndTemporaryCopies) {
  const PictureFileRenamer previous = SetPictureFileRenamer(&RenameForTest);
  g_renamedFrom.clear();  // another test's rename may be left in them
  g_renamedTo.clear();
  const std::string path = MakePicture("name.png");
  std::remove(Host("a b.png").c_str());
  {
    CTzRef<CTzBitmap> bitmap = Loaded(path);
    SPictureSettings same = Request(*bitmap.Get());
    same.changeRequest.fileName = bitmap->GetPath();
    same.changeRequest.commit = 1;
    bitmap->ApplySettings(same, nullptr, nullptr);
    EXPECT_TRUE(g_renamedTo.empty()) << "the own name is no request";
    EXPECT_TRUE(same.changeRequest.fileName.empty());

    SPictureSettings renamed = Request(*bitmap.Get());
    renamed.changeRequest.fileName = L"changes-a:b.png";
    renamed.changeRequest.commit = 1;
    bitmap->ApplySettings(renamed, nullptr, nullptr);
    EXPECT_EQ(g_renamedTo, Host("a b.png"));
    EXPECT_TRUE(Exists(Host("a b.png")));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(bitmap->GetPath(), Win(Host("a b.png")));
  }

  g_renamedTo.clear();
  const std::string copy = MakePicture("temporary.png");
  const std::string sideCar = Host("temporary.jpx");
  std::ofstream(sideCar) << "[Edit]\nRotation=0\n";
  ASSERT_TRUE(Exists(sideCar));
  {
    CTzRef<CTzBitmap> bitmap = Loaded(copy);
    bitmap->SetTemporary(1);
    SPictureSettings renamed = Request(*bitmap.Get());
    renamed.changeRequest.fileName = L"changes-other.png";
    renamed.changeRequest.commit = 1;
    bitmap->ApplySettings(renamed, nullptr, nullptr);
    EXPECT_TRUE(g_renamedTo.empty()) << "a temporary copy is not renamed";
    EXPECT_TRUE(Exists(copy));
  }
  EXPECT_FALSE(Exists(copy));
  EXPECT_FALSE(Exists(sideCar));
  SetPictureFileRenamer(previous);
}

// The thumbnail import's holders can be taken over by their sole holder
// only; the pixels behind the header are 16-byte aligned.
TEST(PictureChanges, ThumbnailHoldersAreTakenOnlyFromTheirSoleHolder) {
  CTzRef<CThumbnailImportAllocator> allocator(new CThumbnailImportAllocator);
  CTzBitmapWrapper* made = nullptr;
  ASSERT_EQ(allocator->Allocate(&made, 5, 2), 1);
  auto* wrapper = dynamic_cast<CThumbnailImportWrapper*>(made);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wrapper->GetBits()) % 16, 0u);
  wrapper->AddRef();
  BITMAPINFOHEADER* buffer = nullptr;
  int size = 0;
  EXPECT_EQ(wrapper->TakeDIB(&buffer, &size), 0);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_NE(wrapper->GetPackedDIB(), nullptr);
  wrapper->Release();
  BITMAPINFOHEADER* const header = wrapper->GetPackedDIB();
  ASSERT_EQ(wrapper->TakeDIB(&buffer, &size), 1);
  EXPECT_EQ(buffer, header);
  EXPECT_EQ(size, 40 + 16 * 2);
  EXPECT_EQ(wrapper->GetPackedDIB(), nullptr);
  EXPECT_EQ(wrapper->GetImageSize(), 0);
  allocator->GetMemorySource()->Free(buffer, size);
  wrapper->Release();

  CTzRef<CThumbnailImportBitmap> bitmap(new CThumbnailImportBitmap);
  const std::string path = MakePicture("thumb.png");
  SPictureSettings settings;
  settings.loadAtOnce = 1;
  ASSERT_EQ(bitmap->Load(Win(path), settings), 1);
  EXPECT_NE(dynamic_cast<CThumbnailImportWrapper*>(bitmap->GetPixelHolder()), nullptr);
}

// A requested name that was not committed yet is applied when the bitmap
// goes.
TEST(PictureChanges, APendingNameIsCommittedWhenTheBitmapGoes) {
  const PictureFileRenamer previous = SetPictureFileRenamer(&RenameForTest);
  const std::string path = MakePicture("pending.png");
  std::remove(Host("later.png").c_str());
  g_renamedTo.clear();
  {
    CTzRef<CTzBitmap> bitmap = Loaded(path);
    SPictureSettings renamed = Request(*bitmap.Get());
    renamed.changeRequest.fileName = L"changes-later.png";
    bitmap->ApplySettings(renamed, nullptr, nullptr);
    EXPECT_TRUE(g_renamedTo.empty()) << "no commit asked for yet";
    EXPECT_TRUE(Exists(path));
  }
  EXPECT_EQ(g_renamedTo, Host("later.png"));
  EXPECT_TRUE(Exists(Host("later.png")));
  EXPECT_FALSE(Exists(path));
  SetPictureFileRenamer(previous);
}
