/*
 * Builds the web-radio section of the navigator tree, with its three child rows, and handles
 * station drops and the section's update button. A station dropped on the jobs row becomes a timer
 * job, which joins the shared job list after its dialog is confirmed. A button press asks the
 * station manager for a version check. The answer comes back through the listener methods, is
 * moved to the GUI thread by Post and is handled in OnSynchronize.
 */
#include "navigation/navigator/WebradioNodes.h"

#include <iterator>
#include <mutex>

#include "appgui/OvDragDrop.h"
#include "config/CRMCounterTable.h"
#include "conversion/JobList.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "navigation/navigator/NavigatorTree.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Messages.h"
#include "webradio/WebradioServices.h"

namespace {

enum : UINT { kTextSection = 64770, kTextStations = 64771, kTextJobs = 64779, kTextBrimset = 64788 };

const sonvera::win32::StringResource kStrings[] = {
    {kTextSection, L"Webradio"},
    {kTextStations, L"Alle Sender"},
    {kTextJobs, L"Geplante Timer-Aufnahmen"},
    {kTextBrimset, L"Brimset"},
};

// Each node constructor calls this before SetTextFromResource, which looks its text up by these
// IDs. call_once lets later nodes repeat the call without registering again.
void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// On success the tree holds the node; if the insert is refused the node is deleted here and the
// caller gets null.
template <class Node>
Node* InsertChild(CNavigatorTree* tree, CNavigatorTreeNode* parent) {
  auto* node = new Node;
  if (!tree->InsertItemAt(node, parent, 0)) {
    delete node;
    return nullptr;
  }
  return node;
}

}  // namespace

CNavigatorTreeWebradioStationsNode::CNavigatorTreeWebradioStationsNode() {
  RegisterStrings();
  SetTextFromResource(kTextStations);
  SetOrderIndex(1);
}

CNavigatorTreeWebradioJobsNode::CNavigatorTreeWebradioJobsNode() {
  RegisterStrings();
  SetTextFromResource(kTextJobs);
  SetOrderIndex(2);
}

namespace {

// The first station of a drag from the station list; false for any other
// drag.
bool DraggedStation(IDataObject* data, CRadioDef* station) {
  if (data == nullptr) return false;
  COvDataObject object(data);
  CWebRadioExplorerListbox* list = nullptr;
  // The source is a pointer to a list control and has meaning only inside its own process, so the
  // process test has to come first.
  if (!object.IsFromThisProcess() || !object.GetSourceAs(&list) || list == nullptr) return false;
  if (list->GetControlId() != CWebRadioExplorerListbox::kListId) return false;
  const std::vector<COvElementPtr>& elements = object.GetElements();
  if (elements.empty()) return false;
  // Only the front element counts: a drag that starts with a folder is refused even if stations
  // follow it.
  const CRadioDef* first = elements.front()->GetValueAs<CRadioDef>();
  if (first == nullptr || first->kind == CRadioDef::eKindFolder) return false;
  if (station != nullptr) *station = *first;
  return true;
}

}  // namespace

HRESULT CNavigatorTreeWebradioJobsNode::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  // Null asks for the test alone, without copying a station. Whether recording is available is
  // checked only in Drop, so a drag shown as a link can still be refused there.
  effect = DraggedStation(data, nullptr) ? DROPEFFECT_LINK : DROPEFFECT_NONE;
  return effect != DROPEFFECT_NONE ? S_OK : E_FAIL;
}

HRESULT CNavigatorTreeWebradioJobsNode::Drop(IDataObject* data, POINT) {
  CRadioDef station;
  if (!DraggedStation(data, &station)) return E_FAIL;
  if (!CanMakeWebradioJobs()) {
    WebradioMessage(kWebradioRecordingNotAvailable, MB_OK | MB_ICONINFORMATION);
    return E_FAIL;
  }
  CJob* job = MakeWebradioJob(EWebradioJobKind::eTimer, &station);
  if (job == nullptr) return E_FAIL;
  HRESULT result = E_FAIL;
  if (job->EditProperties(nullptr)) {
    CJobList* jobs = CJobList::GetInstance();
    // The lock covers just the append and is not held while the dialog is open, so other users of
    // the list need not wait for the user.
    jobs->Lock(INFINITE);
    jobs->AddTail(job);
    jobs->Unlock();
    result = S_OK;
  }
  // Reached after both confirm and cancel, to give up the reference this function holds.
  job->Release();
  return result;
}

CNavigatorTreeBrimsetNode::CNavigatorTreeBrimsetNode() {
  RegisterStrings();
  SetTextFromResource(kTextBrimset);
  SetOrderIndex(3);
  SetTourName(L"MyBrimset");
}

CNavigatorTreeWebradioToplevelNode::CNavigatorTreeWebradioToplevelNode(CNavigatorTree* tree)
    : CNavigatorTreeTopLevelNode(tree) {
  RegisterStrings();
  SetTextFromResource(kTextSection);
  SetTourName(L"MyWebradioNode");
}

CNavigatorTreeWebradioToplevelNode::~CNavigatorTreeWebradioToplevelNode() {
  if (m_listening && CStationManager::Exists()) CStationManager::GetInstance()->RemoveListener(this);
}

void CNavigatorTreeWebradioToplevelNode::UpdateButtonPressed() {
  CStationManager* manager = CStationManager::GetInstance();
  // Without a station-list address the program has no station service.
  if (manager->GetStationListUrl().empty()) {
    WebradioMessage(kStationListsNotAvailable, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The node registers on the first press and stays registered until its destructor, so it also
  // hears of checks started elsewhere.
  if (!m_listening) {
    manager->AddListener(this);
    m_listening = true;
  }
  // The version check runs on the manager's worker (a check under way is
  // kept); its offer or its failure comes back here.
  m_waitingForCheck = true;
  // The waiting flag has to be set before this request, because OnSynchronize drops any answer
  // that finds it clear.
  manager->RequestVersionCheck(false);
}

void CNavigatorTreeWebradioToplevelNode::OnVersionInfo(int main, int sub, bool automatic, bool) {
  if (automatic) return;  // the stations page answers the automatic ones
  // The posted task carries only a DWORD, so the version numbers are stored in members before
  // Post.
  m_offerMain = main;
  m_offerSub = sub;
  Post(eTaskOffer);
}

void CNavigatorTreeWebradioToplevelNode::OnVersionCheckFailed() { Post(eTaskCheckFailed); }

void CNavigatorTreeWebradioToplevelNode::Post(DWORD task) {
  // On the GUI thread the task runs at once, inside the caller.
  if (GetGuiCallThreadId() == ::GetCurrentThreadId()) OnSynchronize(task);
  else InvokeInGUIThread(task);
}

void CNavigatorTreeWebradioToplevelNode::OnSynchronize(DWORD task) {
  if (!m_waitingForCheck) return;  // a check the button did not ask for
  // Cleared before any message box opens, so one press gives one answer: a second result arriving
  // while the box is up returns at the test above.
  m_waitingForCheck = false;
  CStationManager* manager = CStationManager::GetInstance();
  if (task == eTaskCheckFailed) {
    WebradioMessage(kStationListVersionUnavailable, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // An open stations page answers the offer itself.
  if (!manager->HasUpdateOfferAnswerer()) manager->AnswerUpdateOffer(m_offerMain, m_offerSub, false);
}

void CNavigatorTreeWebradioToplevelNode::Populate() {
  CNavigatorTree* tree = GetTree();
  if (tree == nullptr || m_pJobs != nullptr) return;
  // Inserted at the front in this order; the tree orders them by index.
  m_pBrimset = InsertChild<CNavigatorTreeBrimsetNode>(tree, this);
  // Each insert goes to position 0, so Brimset, jobs, stations ends up as stations, jobs, Brimset,
  // which agrees with their order indexes 1, 2 and 3.
  m_pJobs = InsertChild<CNavigatorTreeWebradioJobsNode>(tree, this);
  m_pStations = InsertChild<CNavigatorTreeWebradioStationsNode>(tree, this);
  if (m_pDialog == nullptr) {
    auto* dialog = new CNavigatorTreeWebradioNodeDlg;
    if (AttachNodeButtonDialog(dialog, tree, this)) {
      m_pDialog = dialog;
      // The node has several base classes; the cast picks the interface through which the dialog
      // reports the button press.
      dialog->AddListener(static_cast<INavigatorWebradioNodeDlg*>(this));
    }
  }
}

void CNavigatorTreeWebradioToplevelNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*,
                                                           CNavigatorTreeNode* newNode, bool& allow) {
  // `allow` is only ever cleared, so for other rows the caller's value stands.
  if (newNode == this) allow = false;
}

void RegisterWebradioSection() {
  // Only the factory is stored here; the section node is created when the factory is called with a
  // tree.
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionWebradio, [](CNavigatorTree* tree) {
    return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreeWebradioToplevelNode(tree));
  });
}
