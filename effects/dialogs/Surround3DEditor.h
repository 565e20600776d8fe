#pragma once
// The effects page's editor of the headphone surround: a view of the room
// floor with the sound source on it. Dragging the source sets the
// surround's left-right and front-surround positions (master controls 26
// and 27) and switches it on (control 24); the room size (control 25) sets
// the grid.

#include "platform/mfc/AfxWin.h"

class CSurround3DEditorWnd : public CWnd {
 public:
  enum : UINT {
    kWindowId = 2985,
    kCmdRoomSize = 5724,
    kCmdEnable3D = 5725,
    kRoomSizeTextId = 5726,
    kCmdRoomBig = 34176,
    kCmdRoomMedium = 34177,
    kCmdRoomSmall = 34178,
    kTimerId = 1,
  };
  CSurround3DEditorWnd() = default;
  ~CSurround3DEditorWnd() override = default;

  bool Create(CWnd* parent, const RECT& rect);
  // The source from the engine's controls (0, 50 without an engine).
  void ReadFromEngine();
  // Room 0 small, 1 medium, 2 big: control 25, the 3D sound on.
  void SetRoom(int room);
  void SetEnabled3D(bool on);
  // The source at a point of the window (clamped to the room).
  void MoveSourceTo(POINT point);
  // Positions of controls 26 and 27 for a source at x, y (-100..100; x -100
  // is left, y -100 is back).
  static int LeftRightPosition(int x);
  static int FrontSurroundPosition(int y);
  static const wchar_t* RoomText(int room);
  int GetX() const { return m_x; }
  int GetY() const { return m_y; }
  bool IsDragging() const { return m_dragging; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SendPosition();
  void Paint(HDC dc);
  int CurrentRoom();

  int m_x = 0, m_y = 50, m_z = 0;
  bool m_dragging = false;
};
