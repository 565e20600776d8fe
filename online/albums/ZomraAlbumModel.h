#pragma once
// The items of the album manager's two lists: a folder or album of the
// signed-in account (CMVZomraTreeItem, with the record the client library
// filled) and a medium of the listed album (CMVZomraMediaItem), and the
// two lists, which tell their dialog about selection changes.

#include <functional>
#include <memory>
#include <string>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "online/albums/ZomraMediaSource.h"
#include "platform/outside/OrvelZomra/OrvelZomra.h"

namespace Gdiplus {
class Bitmap;
}

class CMVZomraTreeItem : public CMVJorvoItem {
 public:
  explicit CMVZomraTreeItem(const wchar_t* name);

  void SetFolderRecord(const TZomraFolderRecord& folder);
  // Takes the whole album record and its kinds (1 photo, 3 audio, 2, 5
  // and 6 video); an album without id counts as holding every kind.
  void SetAlbumRecord(const TZomraAlbumRecord& album);

  bool IsAlbum() const { return m_bAlbum; }
  int GetId() const;
  int GetAlbumId() const { return m_bAlbum ? GetId() : 0; }
  int GetFolderId() const { return m_bAlbum ? 0 : GetId(); }
  // All three kinds or none.
  bool IsMixed() const { return (m_bPhoto && m_bVideo && m_bAudio) || (!m_bPhoto && !m_bVideo && !m_bAudio); }
  bool HasPhoto() const { return m_bPhoto; }
  bool HasVideo() const { return m_bVideo; }
  bool HasAudio() const { return m_bAudio; }
  const TZomraFolderRecord& Folder() const { return m_record.folder; }
  const TZomraAlbumRecord& Album() const { return m_record.album; }
  std::wstring Name() const;

  bool GetColumnText(int kind, wchar_t* buffer, int size) override;

 private:
  union Record {
    TZomraFolderRecord folder;
    TZomraAlbumRecord album;
  } m_record{};
  bool m_bAlbum = false;
  bool m_bPhoto = false, m_bVideo = false, m_bAudio = false;
};

class CMVZomraMediaItem : public CMVJorvoItem {
 public:
  enum : int { eColName = 0, eColKind = 1, eColSize = 2 };
  explicit CMVZomraMediaItem(const TZomraMediaRecord& media);

  const TZomraMediaRecord& Record() const { return m_record; }
  int GetMediaId() const { return m_record.mediaId; }
  int GetKind() const { return m_record.kind; }
  std::wstring Name() const;
  // The extension of a kind's shell icon: ".jpg", ".mp3", ".wmv", ".iso", else ".dat".
  static const wchar_t* KindExtension(int kind);

  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  bool GetSortKey(int kind, wchar_t* buffer, int size) override;
  // The local thumbnail picture (a Windows path) drawn before the name;
  // none while empty.
  void SetThumbnail(const std::wstring& path);
  const std::wstring& Thumbnail() const { return m_strThumbnail; }
  BOOL DrawIcon(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* out) override;

 private:
  TZomraMediaRecord m_record;
  std::wstring m_strThumbnail;
  std::shared_ptr<Gdiplus::Bitmap> m_pThumbnail;
};

// Both lists of the album manager: the dialog learns of selection changes
// and double clicks.
class CZomraListbox : public CJorvoBaseListbox {
 public:
  std::function<void()> onSelectionChanged;
  std::function<void()> onDoubleClick;
  // A right click at a screen point; true when a menu was shown.
  std::function<bool(POINT)> onContextMenu;

  bool OnContextMenu(POINT point) override;

 protected:
  void OnSelectionChanged(int kind) override;
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;
};

// The tree list takes no drops: its drop target refuses everything.
class CZomraTreeList : public CZomraListbox {
 public:
  HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt) override;
  HRESULT OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect) override;

 private:
  CZomraMediaTarget m_target;
};

// The media list drags its selected media out as files: the dialog makes
// the drag's data (makeDragData) and hears of a drag that ended with an
// effect (onDragEnded); a drag that ended without one goes on as the base
// list's own drag of the same data.
class CZomraMediaList : public CZomraListbox {
 public:
  std::function<CZomraMediaSource*()> makeDragData;
  std::function<void(CZomraMediaSource&)> onDragEnded;

  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;

 protected:
  DROPEFFECT RunDragLoop(COvDataObject_Jorvo* data, DWORD effects) override;
};
