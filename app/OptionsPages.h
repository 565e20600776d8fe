#pragma once
// The pages of the options sheet (OptionsSheet.h), in the order of their
// tabs: general, explorer, file types, paths, audio, video, database. Each
// page holds its values in plain members that the opener fills before the
// sheet runs and reads back after OK.

#include <string>
#include <vector>

#include "appgui/JorvoPropertyPage.h"
#include "platform/mfc/Controls.h"

struct CAppSettings;

// ---------------------------------------------------------------------------
// The file types a page can offer, in table order.
struct CFileTypeRow {
  const wchar_t* extension;    // with its dot
  UINT typeCode;               // the file-system manager's type code
  const wchar_t* description;  // the type's name
  DWORD flags;                 // low byte 1: offered on the file-type page
};
const std::vector<CFileTypeRow>& GetFileTypeTable();
// The row of exactly this extension (dot included, case ignored); null when
// the table has none.
const CFileTypeRow* FindFileTypeRow(const wchar_t* extension);
// The rows a category shows (string 34108 audio, 34110 video, 34109
// playlists, 34107 photos), in table order; empty for another number.
std::vector<const CFileTypeRow*> GetFileTypeCategoryRows(UINT category);
int GetFileTypeCategoryColumns(UINT category);

// The program's file associations as the file-type pages use them.
class IFileTypeRegistration {
 public:
  virtual ~IFileTypeRegistration() = default;
  // The extension opens with the program (the user's choice or the class
  // default names its ProgID with its open command).
  virtual bool CheckFileType(const wchar_t* extension) = 0;
  // Claims the extension for the current user.
  virtual void ClaimFileType(const wchar_t* extension) = 0;
  // The user's own choice for the extension names the program.
  virtual bool IsDefaultFor(const wchar_t* extension) = 0;
  // Removes the user's own choice ("ProgID") of the extension.
  virtual void ReleaseUserChoice(const wchar_t* extension) = 0;
  virtual std::wstring GetProgID(const wchar_t* extension) = 0;
  // Checks every association against section "FILETYPE" and tells the shell.
  virtual void CheckAssociations() = 0;
  // Opens the desktop's default-applications settings for the program.
  virtual void ShowDefaultProgramsUI() = 0;
};

// ---------------------------------------------------------------------------
class CPropPage_Common : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 779 };
  enum {
    IDC_VISUALIZER = 4377, IDC_SAMPLE_TIPS = 4426, IDC_BPM_MARKER = 4441, IDC_FUNCTION_TIPS = 4427,
    IDC_RECENT_PLAYLIST = 4425, IDC_PRINT_WIZARD = 4933, IDC_ENCODER_DIALOG = 5010, IDC_MULTI_USER = 5011,
    IDC_ANIMATIONS = 5013, IDC_NEWS_CENTER = 6338, IDC_AUTO_UPDATE = 7029, IDC_AUTO_COMPLETE = 7225,
    IDC_FAST_COVER = 7211, IDC_COVER_TITLE = 7212, IDC_TIP_OF_THE_DAY = 4234, IDC_RESET_MESSAGES = 4759,
    IDC_ONLINE_SERVICE = 5435, IDC_ONLINE_NOTE = 5436, IDC_RESET_TEXT = 4760,
  };
  CPropPage_Common();
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_visualizerAlways = 0, m_sampleButtonTips = 0, m_bpmMarkers = 0, m_functionKeyTips = 0,
      m_photoPrintWizard = 0, m_encoderDialog = 0, m_copyOfMultiUser = 0, m_dialogAnimations = 0,
      m_multiUser = 0, m_newsCenter = 1, m_autoUpdate = 0, m_autoCompletion = 0, m_fastCoverTips = 0,
      m_titleInCoverTips = 0, m_tipOfTheDay = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnFastCover();
  afx_msg void OnResetMessages();
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
class CPropPage_Explorer : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 3107 };
  enum { IDC_TITLE_INFO = 4481, IDC_NON_EXIF = 4483, IDC_PARENT_ITEM = 4485, IDC_CACHE_NOTE = 6590 };
  CPropPage_Explorer();
  BOOL OnInitDialog() override;

  int m_titleInfoAsNames = 0, m_nonExifThumbnails = 1, m_showParentItem = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// ---------------------------------------------------------------------------
// Vista and later: one text and the button to the default-applications
// settings.
class CPropPage_NewFileTypes : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 32715, kStrExplanation = 64791 };
  enum { IDC_EXPLANATION = 7123, IDC_CHANGE = 4437 };
  CPropPage_NewFileTypes(IFileTypeRegistration* registration, int windowsVersion);
  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  IFileTypeRegistration* m_registration;
  int m_windowsVersion;
};

// Older Windows: one check box per file type of the chosen category.
class CPropPage_FileTypes : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 1569, kStrAudio = 34108, kStrPlaylists = 34109, kStrVideo = 34110, kStrPhotos = 34107 };
  enum { IDC_CATEGORY = 4902, IDC_REGISTER = 4204, IDC_LINE = 4903, IDC_VIEWER = 5053, IDC_FIRST_BOX = 4792 };
  explicit CPropPage_FileTypes(IFileTypeRegistration* registration);
  ~CPropPage_FileTypes() override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnKillActive() override;

  // Rebuilds the boxes of the category (a string number above).
  void BuildCategory(UINT category);
  // Claims the ticked extensions and releases the unticked ones.
  void RegisterSelection();
  int GetCheckBoxCount() const { return static_cast<int>(m_boxes.size()); }
  CButton* GetCheckBox(int index) const { return m_boxes[static_cast<size_t>(index)]; }
  const wchar_t* GetBoxExtension(int index) const;
  bool IsModified() const { return m_modified; }
  int m_viewer = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroyBoxes();

 private:
  IFileTypeRegistration* m_registration;
  std::vector<CButton*> m_boxes;
  bool m_modified = false;
};

// ---------------------------------------------------------------------------
class CPropPage_Path : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 129, kStrPlaylists = 64594, kStrInvalidPath = 64533 };
  enum {
    IDC_PLAYLISTS = 1793, IDC_AUDIO = 1792, IDC_PHOTOS = 1796, IDC_VIDEOS = 1800, IDC_TEMP = 1798,
    IDC_SYNC = 1806, IDC_CONVERSION = 1808, IDC_PHOTO_EDITOR = 1802, IDC_BOUGHT = 1804, IDC_PODCASTS = 1810,
    IDC_FACEID = 1812,
  };
  CPropPage_Path();
  BOOL OnInitDialog() override;

  // The folders (at most 260 characters each).
  CString m_playlists, m_audio, m_photos, m_videos, m_temp, m_sync, m_conversion;

  // The row of an edit is hidden; the rows below it in its column move up.
  void HideRow(int editId);
  // Whether a folder passes: a drive root ("C:" or "C:\") of an existing
  // drive, or an existing folder (a trailing backslash ignored).
  static bool IsValidFolder(const CString& folder);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Opens the folder chooser on `folder`; true when one was chosen.
  virtual bool ChooseFolder(CString& folder);

 private:
  // While the page puts the folders into its fields.
  bool m_filling = false;
};

// ---------------------------------------------------------------------------
// What the Audio page needs of the play engine and its output devices.
class IAudioOptionsEngine {
 public:
  struct Device {
    std::wstring name;
    bool hasGuid = false;
    GUID guid{};
  };
  virtual ~IAudioOptionsEngine() = default;
  virtual int GetPlayUnitCount() = 0;
  // Average bytes per second of the first play unit's output.
  virtual unsigned GetBytesPerSecond() = 0;
  virtual int GetBufferSize() = 0;
  virtual int GetWriteLength() = 0;
  virtual std::vector<Device> GetOutputDevices() = 0;
  // The file read buffer the engine reads with, in bytes.
  virtual unsigned GetFileBufferSize() = 0;
  // The device play unit 0 or 1 opens; false (and `guid` untouched) for the
  // default device.
  virtual bool GetUnitDevice(int unit, GUID& guid, std::wstring& name) = 0;

  // What the options hand to the engine after OK. Devices: null GUID
  // pointer means the default device. The unit count, buffer size and write
  // length count only when `sizesChanged`; the file buffer always.
  struct Change {
    const GUID* master = nullptr;
    const GUID* headphone = nullptr;
    std::wstring masterName, headphoneName;
    bool sizesChanged = false;
    int playUnits = 1;
    int bufferSize = 0;
    int writeLength = 0;
    int fileBufferSize = 0;
  };
  // Hands `change` to the running engine under its lock. False when the
  // engine refused a size (the caller tells the user).
  virtual bool Apply(const Change& change) = 0;
};

// Where the options find the running play engine: the play engine's stage
// sets it while the program runs; null (or a source answering null): the
// Audio page edits the stored values only.
using AudioOptionsEngineSource = IAudioOptionsEngine* (*)();
void SetAudioOptionsEngineSource(AudioOptionsEngineSource source);
IAudioOptionsEngine* GetAudioOptionsEngine();

// What the "Details" buttons of the audio page open for play unit 0 or 1:
// the play engine's stage sets it while the engine runs (null: nothing
// opens).
using DSDeviceDetailsOpener = void (*)(int unit, CWnd* parent);
void SetDSDeviceDetailsOpener(DSDeviceDetailsOpener opener);

class CPropPage_DS : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 274, kStrNoDriver = 12110, kStrBufferChangeFailed = 33338 };
  enum {
    IDC_MASTER = 1002, IDC_HEADPHONE = 1003, IDC_DETAILS_MASTER = 4136, IDC_DETAILS_HEADPHONE = 4137,
    IDC_HEADPHONES_ACTIVE = 4424, IDC_HEADPHONE_GROUP = 4904, IDC_BUFFER_MS = 1818, IDC_BUFFER_MINUS = 1820,
    IDC_BUFFER_PLUS = 1819, IDC_STANDARD = 1886, IDC_FILE_BUFFER = 1815, IDC_FILE_MINUS = 1817,
    IDC_FILE_PLUS = 1816, IDC_LATENCY_TEXT = 1811, IDC_LATENCY = 1810, IDC_AUTOMATIC = 1888, IDC_SYNC_MIDI = 1583,
    IDC_DEVICE_NOTE = 1889,
  };
  static constexpr int kBufferStep = 352800, kBufferMin = 352800, kBufferMax = 1411200, kStandardBuffer = 352800,
                       kStandardWriteLength = 88200;
  static constexpr unsigned kStandardFileBuffer = 262144, kFileBufferMin = 32768;
  // 44.1 kHz, 16 bits, stereo: the format the engine plays when it cannot
  // tell its own.
  static constexpr unsigned kDefaultBytesPerSecond = 176400;

  explicit CPropPage_DS(IAudioOptionsEngine* engine);
  BOOL OnInitDialog() override;
  void OnOK() override;

  // Null: the default device. A device chosen while a pointer is null is
  // kept in the page's own buffer.
  GUID* m_masterDevice = nullptr;
  GUID* m_headphoneDevice = nullptr;
  GUID m_masterBuffer{}, m_headphoneBuffer{};
  int m_syncMidi = 0, m_headphonesActive = 0;
  bool m_changed = false;
  int m_bufferSize = kStandardBuffer, m_writeLength = kStandardWriteLength;
  unsigned m_fileBufferSize = kStandardFileBuffer;
  CString m_masterName, m_headphoneName;

  // The buttons' arithmetic, also without a window.
  void BufferMinus();
  void BufferPlus();
  void Standard();
  void FileBufferMinus();
  void FileBufferPlus();
  void SetLatencyMs(int ms, bool released);
  int BytesToMs(int bytes) const;
  int MsToBytes(int ms) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  void Refresh();
  void ShowFileBuffer(bool unsignedFormat);
  unsigned BytesPerSecond() const;
  IAudioOptionsEngine* m_engine;
  std::vector<IAudioOptionsEngine::Device> m_devices;
};

// ---------------------------------------------------------------------------
class CPropPage_Intel : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 1567, kStrVideo = 59599, kStrPhotoShow = 59600, kStrAutomatic = 64892 };
  enum {
    IDC_SPIN = 4693, IDC_PRIORITY = 4697, IDC_DV_SIZE = 4759, IDC_PIII = 1801, IDC_PIV = 1804, IDC_MODE_TEXT = 4417,
    IDC_MONITOR_TEXT = 4418, IDC_MULTI_MONITOR = 4419, IDC_AUTO_RESOLUTION = 4421, IDC_CAPTURE_TEXT = 4448,
    IDC_OPTIMISE = 4482, IDC_FORCE_320 = 4483, IDC_READ_BUFFER = 4485, IDC_READ_BUFFER_SIZE = 4694,
    IDC_READ_BUFFER_MB = 4696, IDC_AVOID_SEEKING = 4486, IDC_FULLSCREEN = 4700, IDC_USE_WINDOWS_RES = 4701,
    IDC_ASPECT = 4706, IDC_DEINTERLACE = 4707, IDC_SET_MODE = 4420, IDC_SET_CAPTURE = 4449, IDC_CAPTURE_GROUP = 4454,
    IDC_ENGINE_NOTE = 4708,
  };
  struct FullScreen {
    int width = 0, height = 0, depth = 0;
    int useWindowsResolution = 0;
    CString deviceGuid;
  };
  CPropPage_Intel();
  BOOL OnInitDialog() override;
  void LoadFrom(const CAppSettings& settings);
  void StoreTo(CAppSettings& settings) const;

  int m_pentium3 = 0, m_pentium4 = 0, m_multiMonitor = 0, m_autoResolution = 0, m_optimise = 0, m_force320 = 0,
      m_readBuffer = 0, m_avoidSeeking = 0, m_aspect = 0, m_deinterlace = 0;
  CString m_modeText, m_monitorText, m_captureText = L"---- no Video Capture driver specified ----";
  CString m_readBufferSize;
  int m_fullScreenChoice = 0;
  int m_fillThreadPriority = 0, m_dvSize = 0;
  FullScreen m_fullScreen[2];

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void Refresh();
  // "Einstellen": the display and its mode for the chosen record.
  void ChooseFullScreenMode();
};

// ---------------------------------------------------------------------------
class CPropPage_Database : public CJorvoPropertyPage {
 public:
  enum : UINT { IDD = 24152, kStrCaption = 59826 };
  enum {
    IDC_SYNC_LIBRARY = 4482, IDC_KEEP_STATES = 5076, IDC_EXCERPT = 6530, IDC_SIM_TOOLTIP = 6653,
    IDC_PROFILE_DOWNLOAD = 7074, IDC_SORT_UNPLAYABLE = 6778, IDC_FREEDB_VIEW = 7187, IDC_ANALYSE_AFTER_IMPORT = 7118,
    IDC_ANALYSIS_NOTE = 7119,
  };
  CPropPage_Database();
  BOOL OnInitDialog() override;
  void LoadFrom(const CAppSettings& settings);
  void StoreTo(CAppSettings& settings) const;

  // The similarity analysis as the page reaches it (the program's main sets
  // the technology's; without one the excerpt box stays disabled and
  // nothing of the analysis changes): the scan length in milliseconds (0
  // the whole title), its change, the reset of every analysis, and the
  // question asked before that reset (by default the program's message box).
  struct SimilarityAnalysis {
    DWORD (*getScanLength)() = nullptr;
    void (*setScanLength)(DWORD milliseconds) = nullptr;
    bool (*resetAllAnalyses)() = nullptr;
    int (*ask)(UINT id, const wchar_t* text, UINT type) = nullptr;
  };
  static void SetSimilarityAnalysis(const SimilarityAnalysis* analysis);
  static constexpr UINT kStrResetQuestion = 59829;

  int m_syncLibrary = 0, m_keepOldStates = 0, m_excerpt = 0, m_similarityTooltip = 0, m_profileDownload = 0,
      m_sortUnplayableLast = 0, m_separateFreedbView = 0, m_analyseAfterImport = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
