#pragma once
// The web-radio side the player's Windows Media stream builds on: the
// station definition, the received streams' interface and their consumers,
// the stream factory, and CMStream, the base of the player-side streams
// (received-data queue, state, deck, open time-out, bit rate). The web-radio
// subsystem itself (station lists, recording jobs, the MP3 and Ogg streams,
// the time-shift) is not part of this program yet: these are the parts the
// Windows Media stream uses, kept small.
//
// Locks: CMStream's queue lock guards the received bytes alone, its station
// lock the station's reported bit rate and texts; neither is held while the
// data listener or a stream is called, nor together. The state and the
// flags are atomics, set by the player's thread and the reception thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/OvcsContainer.h"  // WAVEFORMATEX
#include "platform/win32/base/Types.h"

// The identity of an entry of the station lists (a station, a link or a
// folder): its identifier, stored as "UUID", and what kind of entry it is.
class CRadioItem {
 public:
  CRadioItem() = default;
  CRadioItem(const CRadioItem&) = default;
  CRadioItem& operator=(const CRadioItem&) = default;
  virtual ~CRadioItem() = default;

  // The name of the element the entry is stored as.
  virtual const wchar_t* GetElementName() const = 0;
  virtual bool IsFolder() const = 0;
  virtual bool IsLink() const = 0;
  void SetGuid(const GUID& id) { guid = id; }
  GUID GetGuid() const { return guid; }

  GUID guid{};
};

// A station: its name, stream address, stream format name ("WM", "MP3",
// "OGG"), the audio format the player is given, bit rate and two station
// texts the stream reports.
class CRadioDef : public CRadioItem {
 public:
  // Entry kinds of the station lists: 0 WM, 1 MP3, 2 OGG, 3 folder.
  enum : int { eKindWM = 0, eKindMP3 = 1, eKindOGG = 2, eKindFolder = 3 };
  // The folder the entry is in (null for the root), and for a link entry
  // the station it stands for; the entry's identity is its item's.
  GUID parent{};
  GUID link{};
  int kind = eKindMP3;
  std::wstring webPage;
  std::wstring name;
  std::string address;
  std::wstring format = L"WM";
  WAVEFORMATEX audioFormat{1, 2, 44100, 176400, 4, 16, 0};
  int bitRate = 0;
  std::wstring text1, text2;
  // The station list marks a station that no longer sends.
  bool inactive = false;

  // What else a station list tells of a station, kept and stored with it.
  std::wstring asxUrl, myTitle, author, abstractText, copyright, keywords, promotionUrl, albumCoverUrl, genre;
  std::wstring id2, urlId, dateCreate, dateUpdate;
  int index = -1;  // kept in memory only
  int type = 1;    // 0 on demand, 1 live
  int tag = 0;     // kept in memory only
  int level = 0;
  int reliability = 0, usageCounter = 0, successRevc = 0, pinFlag = 0, stationUsage = 0;
  BYTE extraData[16] = {};  // kept in memory only
  bool userModified = false, hasIdTags = false, userCreated = false, isNewStation = false;

  // The station folder that holds this entry (not owned; set by the folder
  // operations of the station model).
  CRadioDef* parentFolder = nullptr;

  // The links bound to a station. A copy of a station has none: copying or
  // assigning this list leaves the target's list empty / unchanged.
  class CRadioDefLinkedList {
   public:
    CRadioDefLinkedList() = default;
    CRadioDefLinkedList(const CRadioDefLinkedList&) {}
    CRadioDefLinkedList& operator=(const CRadioDefLinkedList&) { return *this; }
    std::vector<CRadioDef*> items;
  };
  CRadioDefLinkedList links;

  CRadioDef() = default;
  CRadioDef(const CRadioDef&) = default;
  CRadioDef& operator=(const CRadioDef&) = default;
  // A station going away unbinds the links that still refer to it.
  virtual ~CRadioDef() {
    const std::vector<CRadioDef*> bound = links.items;
    links.items.clear();
    for (CRadioDef* link : bound) link->OnLinkTargetGone(this);
  }

  const wchar_t* GetElementName() const override { return IsFolder() ? L"RadioDefFolder" : L"RadioDef"; }
  bool IsFolder() const override { return kind == eKindFolder; }
  bool IsLink() const override { return false; }
  virtual CRadioDef* Clone() const { return new CRadioDef(*this); }
  // The station a link stands for (null for a station, a folder or an
  // unbound link): the accessors below read and write through to it.
  virtual CRadioDef* LinkTarget() const { return nullptr; }
  virtual void OnLinkTargetGone(CRadioDef* target) { (void)target; }

  // The bit rate a comparison uses: above 1000 the list gave bit/s.
  static int NormalizeBitrate(int rate) { return rate > 1000 ? rate / 1000 : rate; }

  void SetURL(const std::string& v) { SetThrough(&CRadioDef::address, v); }
  std::string GetURL() const { return GetThrough(&CRadioDef::address); }
  void SetAsxURL(const std::wstring& v) { SetThrough(&CRadioDef::asxUrl, v); }
  std::wstring GetAsxURL() const { return GetThrough(&CRadioDef::asxUrl); }
  void SetMyTitle(const std::wstring& v) { SetThrough(&CRadioDef::myTitle, v); }
  std::wstring GetMyTitle() const { return GetThrough(&CRadioDef::myTitle); }
  void SetTitle(const std::wstring& v) { SetThrough(&CRadioDef::name, v); }
  std::wstring GetTitle() const { return GetThrough(&CRadioDef::name); }
  void SetAuthor(const std::wstring& v) { SetThrough(&CRadioDef::author, v); }
  std::wstring GetAuthor() const { return GetThrough(&CRadioDef::author); }
  void SetStationUrl(const std::wstring& v) { SetThrough(&CRadioDef::webPage, v); }
  std::wstring GetStationUrl() const { return GetThrough(&CRadioDef::webPage); }
  void SetGenre(const std::wstring& v) { SetThrough(&CRadioDef::genre, v); }
  std::wstring GetGenre() const { return GetThrough(&CRadioDef::genre); }
  void SetBitrate(int v) { SetThrough(&CRadioDef::bitRate, v); }
  int GetBitrate() const { return GetThrough(&CRadioDef::bitRate); }
  void SetIndex(int v) { SetThrough(&CRadioDef::index, v); }
  int GetIndex() const { return GetThrough(&CRadioDef::index); }
  void SetFormat(int v) { SetThrough(&CRadioDef::kind, v); }
  int GetFormat() const { return GetThrough(&CRadioDef::kind); }
  void SetType(int v) { SetThrough(&CRadioDef::type, v); }
  int GetType() const { return GetThrough(&CRadioDef::type); }
  void SetUrlID(const std::wstring& v) { SetThrough(&CRadioDef::urlId, v); }
  std::wstring GetUrlID() const { return GetThrough(&CRadioDef::urlId); }
  void SetID2(const std::wstring& v) { SetThrough(&CRadioDef::id2, v); }
  std::wstring GetID2() const { return GetThrough(&CRadioDef::id2); }
  void SetDateCreate(const std::wstring& v) { SetThrough(&CRadioDef::dateCreate, v); }
  std::wstring GetDateCreate() const { return GetThrough(&CRadioDef::dateCreate); }
  void SetDateUpdate(const std::wstring& v) { SetThrough(&CRadioDef::dateUpdate, v); }
  std::wstring GetDateUpdate() const { return GetThrough(&CRadioDef::dateUpdate); }
  void SetLevel(int v) { SetThrough(&CRadioDef::level, v); }
  int GetLevel() const { return GetThrough(&CRadioDef::level); }
  void SetHasIDTags(bool v) { SetThrough(&CRadioDef::hasIdTags, v); }
  bool GetHasIDTags() const { return GetThrough(&CRadioDef::hasIdTags); }
  void SetReliability(int v) { SetThrough(&CRadioDef::reliability, v); }
  int GetReliability() const { return GetThrough(&CRadioDef::reliability); }
  void SetUsageCounter(int v) { SetThrough(&CRadioDef::usageCounter, v); }
  int GetUsageCounter() const { return GetThrough(&CRadioDef::usageCounter); }
  void SetSuccessRevc(int v) { SetThrough(&CRadioDef::successRevc, v); }
  int GetSuccessRevc() const { return GetThrough(&CRadioDef::successRevc); }
  void SetStationUsage(int v) { SetThrough(&CRadioDef::stationUsage, v); }
  int GetStationUsage() const { return GetThrough(&CRadioDef::stationUsage); }
  void SetUserModified(bool v) { SetThrough(&CRadioDef::userModified, v); }
  bool GetUserModified() const { return GetThrough(&CRadioDef::userModified); }
  void SetDeadStation(bool v) { SetThrough(&CRadioDef::inactive, v); }
  bool GetDeadStation() const { return GetThrough(&CRadioDef::inactive); }
  void SetUserCreated(bool v) { SetThrough(&CRadioDef::userCreated, v); }
  bool GetUserCreated() const { return GetThrough(&CRadioDef::userCreated); }
  void SetTag(int v) { SetThrough(&CRadioDef::tag, v); }
  int GetTag() const { return GetThrough(&CRadioDef::tag); }
  void SetPinFlag(int v) { SetThrough(&CRadioDef::pinFlag, v); }
  int GetPinFlag() const { return GetThrough(&CRadioDef::pinFlag); }
  void SetIsNewStation(bool v) { SetThrough(&CRadioDef::isNewStation, v); }
  bool GetIsNewStation() const { return GetThrough(&CRadioDef::isNewStation); }
  BYTE* GetExtraData() {
    CRadioDef* target = LinkTarget();
    return target != nullptr ? target->extraData : extraData;
  }
  void SetParent(CRadioDef* folder) { parentFolder = folder; }
  CRadioDef* GetParent() const { return parentFolder; }

  // The links that refer to this station (none for folders and links).
  int GetLinkCount() const { return IsFolder() || IsLink() ? 0 : static_cast<int>(links.items.size()); }
  int AddLink(CRadioDef* link) {
    if (IsFolder() || IsLink()) return 0;
    bool there = false;
    for (CRadioDef* l : links.items) there = there || l == link;
    if (!there && link != nullptr) links.items.push_back(link);
    return static_cast<int>(links.items.size());
  }
  int RemoveLink(CRadioDef* link) {
    if (IsFolder() || IsLink()) return 0;
    for (size_t at = 0; at < links.items.size(); ++at)
      if (links.items[at] == link) {
        links.items.erase(links.items.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
    return static_cast<int>(links.items.size());
  }
  const std::vector<CRadioDef*>& GetLinks() const { return links.items; }

  // Reliability: the share of successful connections in percent, from the
  // connection attempts (else the successful plays); unchanged and 0 when
  // both counters are 0.
  int UpdateReliability() {
    int divisor = usageCounter != 0 ? usageCounter : stationUsage;
    if (divisor == 0) return 0;
    const double r = static_cast<double>(successRevc) / divisor * 100.0;
    reliability = r < 0 ? 0 : r > 100 ? 100 : static_cast<int>(r);
    return reliability;
  }

 private:
  template <class T>
  void SetThrough(T CRadioDef::*member, const T& value) {
    if (CRadioDef* target = LinkTarget()) target->*member = value;
    this->*member = value;
  }
  template <class T>
  T GetThrough(T CRadioDef::*member) const {
    const CRadioDef* target = LinkTarget();
    return (target != nullptr ? *target : *this).*member;
  }
};

// Status of a received stream for one command mode.
enum WebRadioStatus : int {
  eWebRadioEmpty = 0,
  eWebRadioError = 1,
  eWebRadioOpened = 2,
  eWebRadioPlaying = 3,
  eWebRadioPaused = 4,
};
// Command modes: who commands the stream.
enum eCommandMode : int { eCommandPlayer = 0, eCommandRecorder = 1, eCommandModes = 2 };

// Results of an open: 0 closed (still pending), 1 opened, 2 the internet
// resource is not available, 3 codec not found, 4 failed.
enum WebRadioOpenResult : int { eOpenNone = 0, eOpenOk = 1, eOpenUnavailable = 2, eOpenNoCodec = 3, eOpenFailed = 4 };

// What a stream reports; the reception thread calls these.
struct WebRadioStationInfo {
  int bitRate = 0;
  std::wstring text1, text2;
};

class IWebRadioStreamConsumer {
 public:
  virtual ~IWebRadioStreamConsumer() = default;
  virtual void OnSamplesReceived(int value, const BYTE* data, DWORD length) = 0;
  virtual void OnStatusChanged(int status, int mode) = 0;
  virtual void OnNewMetaInfo(const std::wstring& text) = 0;
  virtual void OnNewStationInfo(const WebRadioStationInfo& info) = 0;
};

// A received stream, shared by the player and recording jobs (counted).
class IWebRadioStream {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  // 0 when the command was taken.
  virtual int Open(int mode, const std::string& address) = 0;
  virtual int Close(int mode) = 0;
  virtual int Play(int mode) = 0;
  virtual int Stop(int mode) = 0;
  virtual int Pause(int mode) = 0;
  virtual int Resume(int mode) = 0;
  virtual int GetStatus(int mode) = 0;
  virtual int TimeShiftRequest(int a, int b, int c, int d) = 0;
  virtual int GetOpenResult() = 0;
  virtual void SetFormat(const WAVEFORMATEX& format) = 0;
  virtual void SetBufferLength(int value) = 0;
  virtual void AddConsumer(IWebRadioStreamConsumer* consumer) = 0;
  virtual void RemoveConsumer(IWebRadioStreamConsumer* consumer) = 0;

 protected:
  virtual ~IWebRadioStream() = default;
};

// The stream of a station (counted: the caller releases it); null when
// none can be made. The program installs the factory of its web radio.
using WebRadioStreamFactory = IWebRadioStream* (*)(const CRadioDef& station);
void SetWebRadioStreamFactory(WebRadioStreamFactory factory);
IWebRadioStream* CreateWebRadioStream(const CRadioDef& station);

// Base of the player-side streams.
class CMStream {
 public:
  enum State : int { eClosed = 0, eOpened = 1, ePlaying = 2, ePaused = 3 };

  explicit CMStream(const CRadioDef& station);
  virtual ~CMStream() = default;
  CMStream(const CMStream&) = delete;
  CMStream& operator=(const CMStream&) = delete;

  virtual int Connect() = 0;
  virtual int Play() = 0;
  virtual int Stop() = 0;
  virtual int Disconnect() = 0;
  virtual int OnDeckPlay(int deck) = 0;
  virtual int OnDeckStop(int deck) = 0;
  virtual int OnDeckPause(int deck) = 0;
  virtual int TimeShiftRequest(int a, int b, int c, int d) = 0;

  // Queues received PCM unless the time-shift is active.
  void PushReceivedData(const BYTE* data, DWORD length);
  // Takes up to `capacity` queued bytes; the count taken.
  DWORD TakeReceivedData(BYTE* buffer, DWORD capacity);
  DWORD QueuedBytes() const;
  void FlushReceivedData();
  // Tells the player that new data is there (the installed listener).
  void NotifyDataArrived();
  void SetDataListener(std::function<void()> listener) { m_DataListener = std::move(listener); }
  bool IsTimeShiftActive() const { return m_bTimeShift; }
  void SetTimeShiftActive(bool active) { m_bTimeShift = active; }
  void SetStopWanted(bool wanted) { m_bStopWanted = wanted; }
  bool IsStopWanted() const { return m_bStopWanted; }
  // The held stream, as the base knows it.
  void SetCurrentStream(IWebRadioStream* stream) { m_pCurrentStream = stream; }
  IWebRadioStream* GetCurrentStream() const { return m_pCurrentStream; }

  int GetState() const { return m_nState; }
  int GetDeck() const { return m_nDeck; }
  // A copy: the reception thread sets the station's bit rate and texts.
  CRadioDef GetStation() const;
  int GetBitRate() const { return m_nBitRate; }
  void SetOpenTimeout(DWORD ms) { m_dwOpenTimeout = ms; }
  // The command mode of the player.
  int GetCommandMode() const { return eCommandPlayer; }
  // The buffer length of the web-radio options handed to an opened stream.
  void SetBufferLength(int value) { m_nBufferLength = value; }
  // When the last open failed (tick count), 0 before.
  DWORD GetFailedOpenTime() const { return m_dwFailedOpen; }

 protected:
  // The station's bit rate and texts as the stream reports them, under the
  // station lock (its address and formats stay as they were given).
  void TakeStationInfo(const WebRadioStationInfo& info);

  CRadioDef m_Station;  // bit rate and texts under m_StationLock
  mutable std::mutex m_StationLock;
  std::atomic<int> m_nState{eClosed};
  int m_nDeck = 0;
  DWORD m_dwOpenTimeout = 10000;
  std::atomic<int> m_nBitRate{0};
  int m_nBufferLength = 0;
  DWORD m_dwFailedOpen = 0;

 private:
  mutable std::mutex m_QueueLock;
  std::deque<BYTE> m_Queue;
  std::function<void()> m_DataListener;
  std::atomic<bool> m_bTimeShift{false};
  std::atomic<bool> m_bStopWanted{false};
  IWebRadioStream* m_pCurrentStream = nullptr;
};
