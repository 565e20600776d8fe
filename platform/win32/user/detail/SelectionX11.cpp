// The CLIPBOARD selection and XDND drops over Xlib. Every Xlib call runs
// under the backend's xlock; the clipboard and the drop handler are called
// without it (they may send messages to windows, whose threads may in turn
// call into the backend).

#include "platform/win32/user/detail/Selection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/DragDrop.h"
#include "platform/win32/user/Input.h"

#ifdef SONVERA_HAVE_X11

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/win32/user/detail/SelectionX11.h"

namespace sonvera::win32::user {

namespace {
// Bounds one whole conversion in Convert. With INCR the limit covers all chunks together and does
// not restart with each one.
constexpr auto kReadTimeout = std::chrono::milliseconds(3000);
// Written into XdndAware by AdoptLocked for incoming drags, and the upper limit of the version
// Over speaks to a target.
constexpr long kXdndVersion = 5;
}  // namespace

// Serves the clipboard and drag and drop in both directions through one helper window, win_.
// Requests go out on the calling thread, while replies and foreign requests come in through Handle
// on the event thread. Convert and Drop therefore block on condition variables that only the event
// handlers signal; called on the event thread they would wait until their timeouts. Reading state
// is guarded by readLock_, outgoing drag state by outLock_, and incoming drags and INCR sends
// belong to the event thread alone. None of these mutexes is recursive, so the points where locks
// are released matter.
class X11Selections : public SelectionBridge, public ExternalDragSource {
 public:
  // Takes xlock itself, so the caller must not hold it.
  X11Selections(Display* dpy, std::mutex& xlock) : dpy_(dpy), xlock_(xlock) {
    std::lock_guard<std::mutex> g(xlock_);
    XSetWindowAttributes a{};
    // Without this mask the server would not report new property values on win_, and an INCR read
    // would never see its chunks.
    a.event_mask = PropertyChangeMask;
    // An InputOnly window that is never mapped: it only owns selections, holds the properties
    // replies are written to, and names us in messages.
    win_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                         &a);
    // One round trip for all of them.
    char* names[] = {
        const_cast<char*>("CLIPBOARD"),
        const_cast<char*>("TARGETS"),
        const_cast<char*>("TIMESTAMP"),
        const_cast<char*>("INCR"),
        const_cast<char*>("ATOM_PAIR"),
        const_cast<char*>("SONVERA_CLIPBOARD_READ"),
        const_cast<char*>("SONVERA_XDND_READ"),
        const_cast<char*>("XdndAware"),
        const_cast<char*>("XdndEnter"),
        const_cast<char*>("XdndPosition"),
        const_cast<char*>("XdndStatus"),
        const_cast<char*>("XdndLeave"),
        const_cast<char*>("XdndDrop"),
        const_cast<char*>("XdndFinished"),
        const_cast<char*>("XdndSelection"),
        const_cast<char*>("XdndTypeList"),
        const_cast<char*>("XdndActionCopy"),
        const_cast<char*>("XdndActionMove"),
        const_cast<char*>("XdndActionLink"),
        const_cast<char*>("text/uri-list"),
        const_cast<char*>("UTF8_STRING"),
        const_cast<char*>("text/plain;charset=utf-8"),
        const_cast<char*>("text/plain")};
    // Must stay in the same order as the names above. The static_assert below compares only the
    // counts, so two swapped entries would compile and mix up the atoms.
    Atom* targets[] = {&clipboard_, &targets_, &timestamp_, &incr_, &atomPair_, &readProp_, &xdndProp_, &xdndAware_,
                       &xdndEnter_, &xdndPosition_, &xdndStatus_, &xdndLeave_, &xdndDrop_, &xdndFinished_,
                       &xdndSelection_, &xdndTypeList_, &actionCopy_, &actionMove_, &actionLink_, &uriList_, &utf8_,
                       &textUtf8_, &textPlain_};
    constexpr int kCount = static_cast<int>(sizeof names / sizeof names[0]);
    static_assert(kCount == static_cast<int>(sizeof targets / sizeof targets[0]));
    Atom atoms[kCount] = {};
    XInternAtoms(dpy_, names, kCount, False, atoms);
    for (int i = 0; i < kCount; ++i) *targets[i] = atoms[i];
    // The extended size is 0 when the server lacks big requests. Both sizes count 4-byte units,
    // hence the factor 4 below; the 1024 bytes leave room for the request header. A limit of 65535
    // units gives 65535 * 4 - 1024 = 261116 bytes per chunk; the upper cap is 1 MiB.
    long maxRequest = XExtendedMaxRequestSize(dpy_) ? XExtendedMaxRequestSize(dpy_) : XMaxRequestSize(dpy_);
    chunk_ = static_cast<size_t>(std::min<long>(maxRequest * 4 - 1024, 1 << 20));
    if (chunk_ < 4096) chunk_ = 4096;
    XFlush(dpy_);
  }

  // ---- SelectionBridge ----

  void Claim() override {
    std::lock_guard<std::mutex> g(xlock_);
    XSetSelectionOwner(dpy_, clipboard_, win_, CurrentTime);
    // XSetSelectionOwner reports no failure, so ownership is read back. Answer refuses clipboard
    // requests while owning_ is false.
    owning_ = XGetSelectionOwner(dpy_, clipboard_) == win_;
    XFlush(dpy_);
  }

  bool ForeignOwner() override {
    std::lock_guard<std::mutex> g(xlock_);
    ::Window o = XGetSelectionOwner(dpy_, clipboard_);
    // An unowned selection is not foreign, and neither is our own.
    return o != None && o != win_;
  }

  std::vector<std::string> ForeignTargets() override {
    std::vector<std::string> out;
    std::string bytes;
    Atom type = 0;
    // Convert takes xlock_ itself and waits for the event thread, which needs it too, so the lock
    // is taken only afterwards.
    if (!Convert(targets_, bytes, &type) || type != XA_ATOM) return out;
    std::lock_guard<std::mutex> g(xlock_);
    // Xlib hands out 32-bit items as longs, so the count divides by sizeof(long): with 8-byte
    // longs, 24 bytes are 3 atoms.
    size_t n = bytes.size() / sizeof(long);
    const long* v = reinterpret_cast<const long*>(bytes.data());
    for (size_t i = 0; i < n; ++i) {
      if (char* name = XGetAtomName(dpy_, static_cast<Atom>(v[i]))) {
        out.push_back(name);
        XFree(name);
      }
    }
    return out;
  }

  bool ReadForeign(const std::string& target, std::string& bytes) override {
    Atom t;
    {
      // Held only for the lookup, because Convert locks xlock_ again.
      std::lock_guard<std::mutex> g(xlock_);
      t = XInternAtom(dpy_, target.c_str(), False);
    }
    Atom type = 0;
    return Convert(t, bytes, &type);
  }

  // ---- ExternalDragSource: drags going out to other clients ----

  void Begin(const ExternalDragData& data, DWORD allowed) override {
    std::lock_guard<std::mutex> o(outLock_);
    // Drops everything left from an earlier drag, including its target and pending flags.
    out_ = Out{};
    out_.allowed = allowed;
    std::vector<std::string> names;
    if (data.hasFiles && !data.files.empty()) {
      std::string list = PathsToUriList(data.files);
      if (!list.empty()) {
        out_.offer["text/uri-list"] = list;
        names.push_back("text/uri-list");
      }
    }
    if (data.hasText) {
      // Other clients expect bare line feeds: "a\r\nb" goes out as "a\nb". A carriage return
      // without a line feed after it is kept. XdndDataArrived does the reverse for incoming text.
      std::wstring lf;
      for (size_t i = 0; i < data.text.size(); ++i)
        if (!(data.text[i] == L'\r' && i + 1 < data.text.size() && data.text[i + 1] == L'\n')) lf += data.text[i];
      for (const char* n : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
        out_.offer[n] = WideToUtf8(lf);
        names.push_back(n);
      }
    }
    // Taken after outLock_, the order every method needing both keeps; the reverse order could
    // deadlock against the event thread.
    std::lock_guard<std::mutex> g(xlock_);
    for (const std::string& n : names) out_.types.push_back(XInternAtom(dpy_, n.c_str(), False));
    // With nothing to offer the drag stays inactive: Over then returns 0 and RenderDrag refuses
    // requests.
    out_.active = !out_.types.empty();
    if (!out_.active) return;
    // The full list is published before any XdndEnter is sent, since a target told that there are
    // more than three types reads it from this window.
    XChangeProperty(dpy_, win_, xdndTypeList_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(out_.types.data()), static_cast<int>(out_.types.size()));
    XSetSelectionOwner(dpy_, xdndSelection_, win_, CurrentTime);
    XFlush(dpy_);
  }

  DWORD Over(POINT pt, DWORD keys) override {
    std::lock_guard<std::mutex> o(outLock_);
    if (!out_.active) return 0;
    long version = 0;
    ::Window target = FindXdndTarget(pt, version);
    if (target != out_.target) {
      // Must go out before out_.target changes, because SendOutLocked addresses whatever window is
      // stored there.
      if (out_.target) SendOutLocked(xdndLeave_, 0, 0, 0, 0);
      out_.target = target;
      // Both sides speak the lower version: a target announcing 4 gets 4, one announcing 6 gets 5.
      out_.version = std::min(version, kXdndVersion);
      out_.accepted = false;
      out_.effect = 0;
      out_.statusPending = false;
      out_.finished = false;
      if (target) {
        // XdndEnter has room for three types. Bit 0 of its first word sends the target to the type
        // list instead: files plus text make four types, so version 5 gives 0x05000001.
        long l[3] = {0, 0, 0};
        for (size_t i = 0; i < 3 && i < out_.types.size(); ++i) l[i] = static_cast<long>(out_.types[i]);
        SendOutLocked(xdndEnter_, (out_.version << 24) | (out_.types.size() > 3 ? 1 : 0), l[0], l[1], l[2]);
      }
    }
    if (!target) return 0;
    out_.action = ActionFor(keys);
    // Root coordinates packed into one word, x in the upper half: (300, 200) becomes 0x012C00C8.
    SendOutLocked(xdndPosition_, 0, (static_cast<long>(pt.x) << 16) | (pt.y & 0xFFFF), CurrentTime,
                  static_cast<long>(out_.action));
    // Set after sending, yet no answer can be missed: OutgoingMessage needs outLock_, which is
    // still held here.
    out_.statusPending = true;
    // The answer to an earlier position, since this one's reply has not been handled yet. The
    // effect shown therefore trails the pointer by at least one call, and is 0 until the target
    // first accepts.
    return out_.accepted ? out_.effect : 0;
  }

  void Leave() override {
    std::lock_guard<std::mutex> o(outLock_);
    if (out_.target) SendOutLocked(xdndLeave_, 0, 0, 0, 0);
    out_.target = 0;
    out_.accepted = false;
    out_.effect = 0;
  }

  DWORD Drop() override {
    // A unique_lock, because the waits below must release outLock_ for OutgoingMessage to store
    // the target's answers and for RenderDrag to deliver the data.
    std::unique_lock<std::mutex> o(outLock_);
    if (!out_.target) return 0;
    // The answer to the last position decides.
    outDone_.wait_for(o, std::chrono::seconds(2), [&] { return !out_.statusPending; });
    // Reached after an answer or after two seconds without one; in the latter case the last known
    // answer counts. A refusing target gets XdndLeave so that it ends its side of the drag.
    if (!out_.accepted) {
      SendOutLocked(xdndLeave_, 0, 0, 0, 0);
      out_.target = 0;
      return 0;
    }
    // Cleared before the drop message, so that only a reply to this drop can end the wait.
    out_.finished = false;
    SendOutLocked(xdndDrop_, 0, CurrentTime, 0, 0);
    // out_.target stays set during the wait, since OutgoingMessage ignores messages from any
    // window other than the current target.
    bool answered = outDone_.wait_for(o, std::chrono::seconds(10), [&] { return out_.finished; });
    DWORD effect = 0;
    if (answered) {
      // From version 5 on XdndFinished carries success and the action performed; if it names no
      // action, the one from the last status is used. Older targets report neither, so the effect
      // last agreed on is taken.
      if (out_.version >= 5)
        effect = out_.finishedOk ? EffectOfAction(out_.finishedAction ? out_.finishedAction : out_.statusAction, actionCopy_, actionMove_, actionLink_) : 0;
      else
        effect = out_.effect;
    }
    out_.target = 0;
    // Limits the result to what the source permitted: a target reporting move (2) when only copy
    // (1) was allowed yields 0. A timeout also yields 0.
    return effect & out_.allowed;
  }

  void End() override {
    std::lock_guard<std::mutex> o(outLock_);
    out_.active = false;
    out_.target = 0;
  }

  // ---- events ----

  bool Handle(XEvent& e) {
    switch (e.type) {
      case SelectionRequest:
        if (e.xselectionrequest.owner != win_) return false;
        Answer(e.xselectionrequest);
        return true;
      case SelectionClear:
        if (e.xselectionclear.window != win_) return false;
        if (e.xselectionclear.selection == clipboard_) {
          // A late notice may come after we took the selection back.
          bool stillOurs;
          {
            // The block releases xlock_ before SelectionLost, which sends a message to a window.
            std::lock_guard<std::mutex> g(xlock_);
            stillOurs = XGetSelectionOwner(dpy_, clipboard_) == win_;
          }
          if (!stillOurs) {
            owning_ = false;
            SelectionLost();
          }
        }
        return true;
      case SelectionNotify:
        if (e.xselection.requestor != win_) return false;
        // Drag data and clipboard reads arrive as the same event. The selection is tested too,
        // because a refused conversion has property None and could not be told apart by property.
        if (e.xselection.property == xdndProp_ || (e.xselection.selection == xdndSelection_))
          XdndDataArrived(e.xselection);
        else
          ReadArrived(e.xselection);
        return true;
      case PropertyNotify:
        return PropertyChanged(e.xproperty);
      case ClientMessage:
        return XdndMessage(e.xclient);
      default:
        return false;
    }
  }

  // Announces a window as a drop target. Takes no lock: the caller holds xlock_.
  void AdoptLocked(::Window w) {
    long version = kXdndVersion;
    XChangeProperty(dpy_, w, xdndAware_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
  }

 private:
  // ---- reading another client's selection ----

  struct Read {
    // active marks a conversion someone is waiting for, done ends the wait, and ok tells success
    // from refusal. incr is set once the reply turned out to come in chunks.
    bool active = false, done = false, ok = false, incr = false;
    Atom target = 0;
    Atom type = 0;
    std::string bytes;
  };

  // One conversion at a time; waits for the event thread to finish it.
  bool Convert(Atom target, std::string& bytes, Atom* type) {
    // read_ and readProp_ exist once, so a second reader has to wait until the first is through.
    std::lock_guard<std::mutex> one(readSerial_);
    {
      // The state is reset before the request leaves; a quick reply would otherwise find an
      // inactive read and be discarded. The lock is released before xlock_ is taken, so the two
      // are not nested.
      std::lock_guard<std::mutex> g(readLock_);
      read_ = Read{};
      read_.active = true;
      read_.target = target;
    }
    {
      std::lock_guard<std::mutex> g(xlock_);
      // Removes what an earlier read may have left, so it cannot be taken for the new reply.
      XDeleteProperty(dpy_, win_, readProp_);
      XConvertSelection(dpy_, clipboard_, target, readProp_, win_, CurrentTime);
      XFlush(dpy_);
    }
    std::unique_lock<std::mutex> g(readLock_);
    bool finished = readDone_.wait_for(g, kReadTimeout, [&] { return read_.done; });
    bool ok = finished && read_.ok;
    // On refusal or timeout, bytes and *type stay untouched.
    if (ok) {
      bytes = std::move(read_.bytes);
      *type = read_.type;
    }
    // From here on ReadArrived and PropertyChanged ignore a reply that comes too late.
    read_.active = false;
    return ok;
  }

  // Takes readLock_ itself, so callers must not hold it.
  void Finish(bool ok) {
    std::lock_guard<std::mutex> g(readLock_);
    read_.done = true;
    read_.ok = ok;
    readDone_.notify_all();
  }

  // Reads and deletes a property (which tells an INCR sender to go on).
  bool TakeProperty(::Window w, Atom prop, std::string& out, Atom& type) {
    std::lock_guard<std::mutex> g(xlock_);
    out.clear();
    long offset = 0;
    for (;;) {
      Atom actual = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // Offset and length count 4-byte units, so one round fetches up to 4 MiB. The delete
      // argument is False because the property must survive until the last round.
      if (XGetWindowProperty(dpy_, w, prop, offset, 1 << 20, False, AnyPropertyType, &actual, &format, &count, &after,
                             &data) != Success) {
        return false;
      }
      // None means that the property does not exist. An existing but empty one has a type and
      // succeeds with no bytes, which is how PropertyChanged recognises the end of an INCR
      // transfer.
      type = actual;
      if (actual == None) {
        if (data) XFree(data);
        return false;
      }
      // 32-bit items come as longs in Xlib's memory.
      size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
      out.append(reinterpret_cast<const char*>(data), count * unit);
      XFree(data);
      // Converts items back to 4-byte units: 4194304 items of format 8 advance by 4194304 * 8 / 32
      // = 1048576.
      offset += static_cast<long>(count * static_cast<unsigned long>(format) / 32);
      if (!after) break;
    }
    XDeleteProperty(dpy_, w, prop);
    XFlush(dpy_);
    return true;
  }

  void ReadArrived(const XSelectionEvent& e) {
    {
      std::lock_guard<std::mutex> g(readLock_);
      if (!read_.active || read_.done) return;
    }
    // The owner refused the conversion.
    if (e.property == None) {
      Finish(false);
      return;
    }
    std::string bytes;
    Atom type = None;
    if (!TakeProperty(win_, e.property, bytes, type)) {
      Finish(false);
      return;
    }
    std::lock_guard<std::mutex> g(readLock_);
    read_.type = type;
    // The property held only a size announcement, so its bytes are dropped. TakeProperty has
    // already deleted it, which is the sender's signal to write the first chunk; the waiting
    // Convert is not woken yet.
    if (type == incr_) {
      read_.incr = true;  // the chunks follow as new values of the property
      read_.bytes.clear();
      return;
    }
    read_.bytes = std::move(bytes);
    // Done inline instead of through Finish, which would lock readLock_ a second time.
    read_.done = true;
    read_.ok = true;
    readDone_.notify_all();
  }

  // Drives both directions of INCR: a new value on win_ is a chunk for us, a deletion on a
  // requestor's window asks for our next chunk.
  bool PropertyChanged(const XPropertyEvent& e) {
    if (e.window == win_ && e.atom == readProp_ && e.state == PropertyNewValue) {
      {
        std::lock_guard<std::mutex> g(readLock_);
        // An ordinary reply also changes this property. It must be left in place for ReadArrived,
        // so only a running INCR read goes on.
        if (!read_.active || !read_.incr || read_.done) return true;
      }
      std::string chunk;
      Atom type = None;
      if (!TakeProperty(win_, readProp_, chunk, type)) return true;
      std::lock_guard<std::mutex> g(readLock_);
      // A zero-length value ends the transfer. Its type is the real one; the type stored before
      // was INCR.
      if (chunk.empty()) {
        read_.type = type;
        read_.done = true;
        read_.ok = true;
        readDone_.notify_all();
      } else {
        read_.bytes += chunk;
      }
      return true;
    }
    if (e.state == PropertyDelete) {
      // Only a window and property pair with a running transfer counts; other deletions are left
      // to the backend.
      auto it = sends_.find({e.window, e.atom});
      if (it == sends_.end()) return false;
      SendNextChunk(it->first, it->second);
      return true;
    }
    return e.window == win_;
  }

  // ---- answering requests for our clipboard ----

  struct Send {
    // One INCR transfer to another client; at is the offset of the first byte not yet sent.
    Atom type = 0;
    std::string bytes;
    size_t at = 0;
    bool finished = false;
  };

  // Produces the clipboard's answer for one target; false makes Answer refuse. Call it without
  // xlock_.
  bool Render(Atom target, Atom& type, int& format, std::string& bytes) {
    format = 8;
    if (target == targets_) {
      // Called before locking, since the clipboard code may send messages to windows whose threads
      // need xlock_.
      std::vector<std::string> names = ExportTargets();
      std::lock_guard<std::mutex> g(xlock_);
      std::vector<long> atoms{static_cast<long>(targets_), static_cast<long>(timestamp_)};
      for (const std::string& n : names) atoms.push_back(static_cast<long>(XInternAtom(dpy_, n.c_str(), False)));
      bytes.assign(reinterpret_cast<const char*>(atoms.data()), atoms.size() * sizeof(long));
      type = XA_ATOM;
      format = 32;
      return true;
    }
    if (target == timestamp_) {
      long t = CurrentTime;
      bytes.assign(reinterpret_cast<const char*>(&t), sizeof t);
      type = XA_INTEGER;
      format = 32;
      return true;
    }
    std::string name;
    {
      // Covers only the name lookup; ExportTarget below may send WM_RENDERFORMAT to the owner and
      // has to run unlocked.
      std::lock_guard<std::mutex> g(xlock_);
      char* n = XGetAtomName(dpy_, target);
      if (!n) return false;
      name = n;
      XFree(n);
    }
    if (!ExportTarget(name, bytes)) return false;
    type = target;
    return true;
  }

  void Answer(const XSelectionRequestEvent& r) {
    Atom property = r.property == None ? r.target : r.property;  // obsolete clients leave it None
    Atom type = None;
    int format = 8;
    std::string bytes;
    // Rendering comes before xlock_ is taken: RenderDrag needs outLock_ first, and Render calls
    // into the clipboard.
    bool ok = r.selection == xdndSelection_ ? RenderDrag(r.target, type, format, bytes)
                                            : r.selection == clipboard_ && owning_ && Render(r.target, type, format, bytes);
    std::lock_guard<std::mutex> g(xlock_);
    if (ok) {
      // Lists of atoms (format 32) always go in one piece; only byte data is split.
      if (format == 8 && bytes.size() > chunk_) {
        // Too big for one request: INCR, one chunk per deletion of the property.
        long size = static_cast<long>(bytes.size());
        // Selected before the property is written, so that the requestor's first deletion is
        // already reported to us.
        XSelectInput(dpy_, r.requestor, PropertyChangeMask);
        XChangeProperty(dpy_, r.requestor, property, incr_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
        Send s;
        s.type = type;
        s.bytes = std::move(bytes);
        // Keyed by window and property, so transfers to several requestors can run side by side. A
        // new request for the same pair starts over.
        sends_[{r.requestor, property}] = std::move(s);
      } else {
        // The count is in items, not bytes: three atoms stored as 8-byte longs are 24 bytes but
        // count 3. The server is sent 32 bits of each.
        int count = static_cast<int>(format == 32 ? bytes.size() / sizeof(long) : bytes.size());
        XChangeProperty(dpy_, r.requestor, property, type, format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), count);
      }
    }
    XEvent n{};
    n.xselection.type = SelectionNotify;
    n.xselection.display = dpy_;
    n.xselection.requestor = r.requestor;
    n.xselection.selection = r.selection;
    n.xselection.target = r.target;
    // None tells the requestor that the conversion was refused. The reply is sent in either case,
    // so that it does not wait in vain.
    n.xselection.property = ok ? property : None;
    n.xselection.time = r.time;
    XSendEvent(dpy_, r.requestor, False, NoEventMask, &n);
    XFlush(dpy_);
  }

  // Called once per deletion of the property. With a chunk_ of 261116, 600000 bytes go out as
  // 261116, 261116 and 77768, followed by an empty write that marks the end.
  void SendNextChunk(const std::pair<::Window, Atom>& key, Send& s) {
    std::lock_guard<std::mutex> g(xlock_);
    size_t n = std::min(chunk_, s.bytes.size() - s.at);
    XChangeProperty(dpy_, key.first, key.second, s.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(s.bytes.data() + s.at), static_cast<int>(n));
    s.at += n;
    // The empty value has just been written, so the transfer is over. The erase destroys the
    // element behind both key and s; neither may be used after it.
    if (n == 0) {
      XSelectInput(dpy_, key.first, NoEventMask);
      sends_.erase(key);
    }
    XFlush(dpy_);
  }

  // ---- XDND, the sending side ----

  struct Out {
    // The drag going out, guarded by outLock_. target is 0 while the pointer is over no XDND
    // window. statusPending spans the time from a position to its answer; finished is set by
    // XdndFinished.
    bool active = false;
    DWORD allowed = 0;
    std::map<std::string, std::string> offer;  // target name -> bytes
    std::vector<Atom> types;
    ::Window target = 0;
    long version = 0;
    Atom action = None, statusAction = None, finishedAction = None;
    bool statusPending = false, accepted = false, finished = false, finishedOk = false;
    DWORD effect = 0;
  };

  // With copy and move allowed (3), Shift gives move, while no key or Shift with Ctrl gives copy.
  // If only move is allowed (2), it is chosen without Shift. Link remains when neither is allowed.
  Atom ActionFor(DWORD keys) const {
    // Shift asks for a move, Ctrl for a copy, as file managers read them.
    if ((keys & MK_SHIFT) && !(keys & MK_CONTROL) && (out_.allowed & 2u)) return actionMove_;
    if (out_.allowed & 1u) return actionCopy_;
    if (out_.allowed & 2u) return actionMove_;
    return actionLink_;
  }

  // The XDND-aware window under a root point (another client's), and its version.
  ::Window FindXdndTarget(POINT pt, long& version) {
    std::lock_guard<std::mutex> g(xlock_);
    ::Window root = DefaultRootWindow(dpy_), w = root, child = 0;
    // Goes down from the root, one child under the point per step, and stops at the first window
    // with a valid XdndAware. Window manager frames usually lack the property, so the search
    // continues into the client window inside them.
    for (int depth = 0; depth < 16; ++depth) {
      int x, y;
      if (!XTranslateCoordinates(dpy_, root, w, pt.x, pt.y, &x, &y, &child) || child == None) break;
      w = child;
      Atom type;
      int format;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, w, xdndAware_, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
              Success &&
          data && count == 1) {
        version = *reinterpret_cast<long*>(data);
        XFree(data);
        // An aware window with too old a version ends the search; its children are not tried.
        return version >= 3 ? w : 0;  // older versions speak another protocol
      }
      if (data) XFree(data);
    }
    return 0;
  }

  // The caller holds outLock_, which guards out_.target. xlock_ is taken here and must not be held
  // already.
  void SendOutLocked(Atom type, long l1, long l2, long l3, long l4) {
    std::lock_guard<std::mutex> g(xlock_);
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.display = dpy_;
    m.xclient.window = out_.target;
    m.xclient.message_type = type;
    m.xclient.format = 32;
    // Names our window as the source, so the target knows where to send its answers and read the
    // type list.
    m.xclient.data.l[0] = static_cast<long>(win_);
    m.xclient.data.l[1] = l1;
    m.xclient.data.l[2] = l2;
    m.xclient.data.l[3] = l3;
    m.xclient.data.l[4] = l4;
    XSendEvent(dpy_, out_.target, False, NoEventMask, &m);
    XFlush(dpy_);
  }

  bool OutgoingMessage(const XClientMessageEvent& m) {
    if (m.message_type != xdndStatus_ && m.message_type != xdndFinished_) return false;
    std::lock_guard<std::mutex> o(outLock_);
    // Answers from a window the pointer has left, or arriving after the drop ended, are consumed
    // without changing the state.
    if (!out_.target || static_cast<::Window>(m.data.l[0]) != out_.target) return true;
    if (m.message_type == xdndStatus_) {
      out_.accepted = (m.data.l[1] & 1) != 0;
      out_.statusAction = static_cast<Atom>(m.data.l[4]);
      out_.effect = out_.accepted ? EffectOfAction(out_.statusAction, actionCopy_, actionMove_, actionLink_) : 0;
      out_.statusPending = false;
    } else {
      out_.finished = true;
      out_.finishedOk = (m.data.l[1] & 1) != 0;
      out_.finishedAction = static_cast<Atom>(m.data.l[2]);
    }
    // Wakes Drop, which may be waiting for either kind of answer.
    outDone_.notify_all();
    return true;
  }

  // Answers from the copies made in Begin, so no window has to be asked while the locks are held.
  // Only targets offered there are served, and only until End.
  bool RenderDrag(Atom target, Atom& type, int& format, std::string& bytes) {
    std::lock_guard<std::mutex> o(outLock_);
    if (!out_.active) return false;
    std::lock_guard<std::mutex> g(xlock_);
    if (target == targets_) {
      std::vector<long> atoms{static_cast<long>(targets_)};
      for (Atom a : out_.types) atoms.push_back(static_cast<long>(a));
      bytes.assign(reinterpret_cast<const char*>(atoms.data()), atoms.size() * sizeof(long));
      type = XA_ATOM;
      format = 32;
      return true;
    }
    char* n = XGetAtomName(dpy_, target);
    if (!n) return false;
    auto it = out_.offer.find(n);
    XFree(n);
    if (it == out_.offer.end()) return false;
    bytes = it->second;
    type = target;
    format = 8;
    return true;
  }

  // ---- XDND, the receiving side ----

  struct Drag {
    // The drag coming in. requested and arrived track the single data conversion, entered says
    // that the drop handler has been told, and dropPending remembers a drop that came before the
    // data.
    bool active = false;
    ::Window source = 0, target = 0;
    std::vector<Atom> types;
    Atom wanted = None;
    bool requested = false, arrived = false, entered = false, dropPending = false;
    ExternalDragData data;
    POINT pt{0, 0};
    Atom action = None;
    DWORD effect = 0;
  };

  // Unknown actions, and None, count as copy.
  static DWORD EffectOfAction(Atom a, Atom copy, Atom move, Atom link) {
    if (a == move) return 2u;
    if (a == link) return 4u;
    (void)copy;
    return 1u;
  }
  // If a handler returns several effects, copy wins over move and move over link: 3 is reported as
  // copy.
  Atom ActionOf(DWORD effect) const {
    if (effect & 1u) return actionCopy_;
    if (effect & 2u) return actionMove_;
    if (effect & 4u) return actionLink_;
    return None;
  }
  // Copy is always added: a source proposing move gives 2 | 1 = 3, so a handler that can only copy
  // may still accept.
  DWORD Allowed() const { return EffectOfAction(drag_.action, actionCopy_, actionMove_, actionLink_) | 1u; }
  // XDND carries the source's chosen action, not its keys: targets written
  // for Windows read the action from the key state, so it is told as the
  // keys that ask for it there (Ctrl copy, Shift move, both link).
  DWORD KeysOfAction(bool button) const {
    // The button is reported as held during the drag and as released for the drop itself.
    DWORD keys = button ? MK_LBUTTON : 0;
    DWORD e = EffectOfAction(drag_.action, actionCopy_, actionMove_, actionLink_);
    if (e == 2u) return keys | MK_SHIFT;
    if (e == 4u) return keys | MK_SHIFT | MK_CONTROL;
    return keys | MK_CONTROL;
  }

  void SendToSource(Atom type, long l1, long l2, long l3, long l4) {
    std::lock_guard<std::mutex> g(xlock_);
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.display = dpy_;
    m.xclient.window = drag_.source;
    m.xclient.message_type = type;
    m.xclient.format = 32;
    m.xclient.data.l[0] = static_cast<long>(drag_.target);
    m.xclient.data.l[1] = l1;
    m.xclient.data.l[2] = l2;
    m.xclient.data.l[3] = l3;
    m.xclient.data.l[4] = l4;
    XSendEvent(dpy_, drag_.source, False, NoEventMask, &m);
    XFlush(dpy_);
  }

  void SendStatus() {
    bool accept = drag_.effect != 0;
    // Bit 1: keep sending positions (no rectangle of silence).
    SendToSource(xdndStatus_, (accept ? 1 : 0) | 2, 0, 0, accept ? static_cast<long>(ActionOf(drag_.effect)) : 0);
  }

  void FinishDrop(DWORD effect) {
    // Sent before the reset, because SendToSource takes both window ids from drag_. A zero effect
    // reports failure, so the source does not go on waiting.
    SendToSource(xdndFinished_, effect ? 1 : 0, effect ? static_cast<long>(ActionOf(effect)) : 0, 0, 0);
    drag_ = Drag{};
  }

  void DoDrop() {
    ExternalDropHandler& h = CurrentExternalDropHandler();
    DWORD effect = 0;
    // The handler sees Enter before Drop even when the drop came before it had been told of the
    // drag. Without data it gets Leave instead if it was entered, and the source is told that the
    // drop failed.
    if (drag_.arrived) {
      if (!drag_.entered) h.Enter(drag_.data, drag_.pt, KeysOfAction(true), Allowed());
      effect = h.Drop(drag_.data, drag_.pt, KeysOfAction(false), Allowed());
    } else if (drag_.entered) {
      h.Leave();
    }
    FinishDrop(effect);
  }

  bool XdndMessage(const XClientMessageEvent& m) {
    // Answers to our own drags are sorted out first; what remains belongs to a drag from another
    // client.
    if (OutgoingMessage(m)) return true;
    Atom t = m.message_type;
    if (t == xdndEnter_) {
      // A new drag may start without a Leave for the last one; the handler is told before the
      // state is discarded.
      if (drag_.active && drag_.entered) CurrentExternalDropHandler().Leave();
      drag_ = Drag{};
      drag_.active = true;
      drag_.source = static_cast<::Window>(m.data.l[0]);
      drag_.target = m.window;
      if (m.data.l[1] & 1) {
        std::string list;
        Atom type;
        if (TakeTypeList(drag_.source, list, type)) {
          const long* v = reinterpret_cast<const long*>(list.data());
          for (size_t i = 0; i < list.size() / sizeof(long); ++i) drag_.types.push_back(static_cast<Atom>(v[i]));
        }
      } else {
        for (int i = 2; i <= 4; ++i)
          if (m.data.l[i]) drag_.types.push_back(static_cast<Atom>(m.data.l[i]));
      }
      // The order is the preference: files before text, and the UTF-8 types before plain text. If
      // none matches, wanted stays None, no data is requested, and the positions are answered with
      // a refusal.
      for (Atom want : {uriList_, utf8_, textUtf8_, textPlain_}) {
        if (std::find(drag_.types.begin(), drag_.types.end(), want) != drag_.types.end()) {
          drag_.wanted = want;
          break;
        }
      }
      return true;
    }
    // Messages from anyone but the current source are consumed unread, so a stale client cannot
    // disturb the running drag.
    if (!drag_.active || static_cast<::Window>(m.data.l[0]) != drag_.source) {
      return t == xdndPosition_ || t == xdndLeave_ || t == xdndDrop_;
    }
    if (t == xdndPosition_) {
      drag_.pt = POINT{static_cast<LONG>((m.data.l[2] >> 16) & 0xFFFF), static_cast<LONG>(m.data.l[2] & 0xFFFF)};
      drag_.action = static_cast<Atom>(m.data.l[4]);
      // The data is fetched at the first position rather than at the drop, so the handler can
      // judge the real content while hovering. requested keeps this to one conversion per drag.
      if (drag_.wanted != None && !drag_.requested) {
        drag_.requested = true;
        // Ends with this block; the handler calls below must run without xlock_.
        std::lock_guard<std::mutex> g(xlock_);
        XDeleteProperty(dpy_, win_, xdndProp_);
        XConvertSelection(dpy_, xdndSelection_, drag_.wanted, xdndProp_, win_, static_cast<Time>(m.data.l[3]));
        XFlush(dpy_);
      }
      // Until the data is here the handler is not asked, and the status sent below refuses because
      // effect is still 0.
      if (drag_.arrived) {
        ExternalDropHandler& h = CurrentExternalDropHandler();
        if (!drag_.entered) {
          drag_.entered = true;
          drag_.effect = h.Enter(drag_.data, drag_.pt, KeysOfAction(true), Allowed());
        } else {
          drag_.effect = h.Over(drag_.pt, KeysOfAction(true), Allowed());
        }
      }
      SendStatus();
      return true;
    }
    if (t == xdndLeave_) {
      if (drag_.entered) CurrentExternalDropHandler().Leave();
      drag_ = Drag{};
      return true;
    }
    if (t == xdndDrop_) {
      // The data is still on its way; XdndDataArrived runs the drop as soon as it comes.
      if (drag_.requested && !drag_.arrived) {
        drag_.dropPending = true;  // finished when the data is here
        return true;
      }
      DoDrop();
      return true;
    }
    return false;
  }

  // The property is only read, not deleted, since it belongs to the source. At most 1024 atoms are
  // taken.
  bool TakeTypeList(::Window source, std::string& out, Atom& type) {
    std::lock_guard<std::mutex> g(xlock_);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, source, xdndTypeList_, 0, 1024, False, XA_ATOM, &actual, &format, &count, &after,
                           &data) != Success || !data) {
      return false;
    }
    type = actual;
    out.assign(reinterpret_cast<const char*>(data), count * sizeof(long));
    XFree(data);
    return true;
  }

  void XdndDataArrived(const XSelectionEvent& e) {
    // Only the first reply to the one request of this drag counts.
    if (!drag_.active || !drag_.requested || drag_.arrived) return;
    std::string bytes;
    Atom type = None;
    bool ok = e.property != None && TakeProperty(win_, e.property, bytes, type);
    // Set even when the conversion failed. The handler then gets data with neither hasFiles nor
    // hasText set and can refuse it, and a waiting drop still completes.
    drag_.arrived = true;
    if (ok) {
      if (drag_.wanted == uriList_) {
        drag_.data.files = UriListToPaths(bytes);
        drag_.data.hasFiles = !drag_.data.files.empty();
      } else {
        std::wstring w = Utf8ToWide(bytes);
        std::wstring crlf;
        // Windows text uses CRLF: "a\nb" becomes "a\r\nb", while an existing "\r\n" is not
        // doubled.
        for (size_t i = 0; i < w.size(); ++i) {
          if (w[i] == L'\n' && (i == 0 || w[i - 1] != L'\r')) crlf += L'\r';
          crlf += w[i];
        }
        drag_.data.text = crlf;
        drag_.data.hasText = true;
      }
    }
    if (drag_.dropPending) {
      DoDrop();
      return;
    }
    // The last position was answered before the data came, so the handler is entered now and a
    // second status replaces that refusal without waiting for the pointer to move.
    ExternalDropHandler& h = CurrentExternalDropHandler();
    drag_.entered = true;
    drag_.effect = h.Enter(drag_.data, drag_.pt, KeysOfAction(true), Allowed());
    SendStatus();
  }

  Display* dpy_;
  // The backend's own mutex, held by reference; it must outlive this object.
  std::mutex& xlock_;
  ::Window win_ = 0;
  Atom clipboard_, targets_, timestamp_, incr_, atomPair_, readProp_, xdndProp_, xdndAware_, xdndEnter_,
      xdndPosition_, xdndStatus_, xdndLeave_, xdndDrop_, xdndFinished_, xdndSelection_, xdndTypeList_, actionCopy_,
      actionMove_, actionLink_, uriList_, utf8_, textUtf8_, textPlain_;
  size_t chunk_ = 65536;
  // Atomic because Claim sets it under xlock_, while Handle and Answer use it without that lock.
  std::atomic<bool> owning_{false};
  std::mutex readSerial_;
  // Guards read_ between the waiting reader and the event thread.
  std::mutex readLock_;
  std::condition_variable readDone_;
  Read read_;
  std::map<std::pair<::Window, Atom>, Send> sends_;  // event thread only
  Drag drag_;                                        // event thread only
  std::mutex outLock_;  // before xlock_
  std::condition_variable outDone_;
  Out out_;
};

// One object serves as clipboard bridge and as drag source. It is registered only once the
// constructor has interned the atoms and created the window. The caller must not hold xlock, which
// the constructor locks.
X11Selections* MakeX11Selections(Display* dpy, std::mutex& xlock) {
  auto* s = new X11Selections(dpy, xlock);
  SetSelectionBridge(s);
  SetExternalDragSource(s);
  return s;
}

bool X11SelectionsHandle(X11Selections& s, XEvent& e) { return s.Handle(e); }

// To be called with xlock held, unlike X11SelectionsHandle, whose handlers lock it themselves.
void X11SelectionsAdoptLocked(X11Selections& s, ::Window w) { s.AdoptLocked(w); }

}  // namespace sonvera::win32::user

#endif
