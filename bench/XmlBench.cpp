// The DOM document class on a large file: loading it from disk, and loading
// it and selecting one node by an attribute with XPath (a scan of every
// element), beside xmllint doing the same: `xmllint --noout` for the load,
// `xmllint --xpath` with the same expression for the selection. xmllint's
// times are those of one run less the time of a run on a one-element file
// (its start-up), so both sides count parsing and evaluation only.
//
// The file (--items N elements with attributes, text and a child each) is
// generated in a temporary folder. Each figure is the median of --repeat
// runs. Run: build/bin/bench_xml [--items N] [--repeat N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/msxml/MsXml.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

BSTR B(const std::wstring& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

IXMLDOMDocument2* MakeDocument() {
  CLSID clsid;
  void* object = nullptr;
  if (FAILED(CLSIDFromProgID(L"msxml2.domdocument", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2, &object)))
    return nullptr;
  return static_cast<IXMLDOMDocument2*>(object);
}

bool Load(IXMLDOMDocument2* doc, const std::wstring& path) {
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = B(path);
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->load(source, &ok);
  VariantClear(&source);
  return ok == VARIANT_TRUE;
}

double ToolMs(const std::vector<std::string>& argv, int* exitCode) {
  const auto start = Clock::now();
  const auto result = sonvera::testing::RunTool(argv);
  *exitCode = result.exitCode;
  return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  int items = 300000;
  int repeat = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--items") {
      items = std::max(1, std::atoi(argv[i + 1]));
    } else if (arg == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else {
      std::fprintf(stderr, "usage: %s [--items N] [--repeat N]\n", argv[0]);
      return 2;
    }
  }
  const auto folder = std::filesystem::temp_directory_path() / ("sonvera-xmlbench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const std::string big = (folder / "big.xml").string();
  const std::string tiny = (folder / "tiny.xml").string();
  {
    std::ofstream out(big, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<library>\n";
    for (int i = 0; i < items; ++i) {
      out << "  <item id=\"" << i << "\" kind=\"" << (i % 3 == 0 ? "song" : "clip") << "\" rating=\"" << i % 5
          << "\"><title>Title number " << i << " &amp; more</title><artist name=\"Artist " << i % 997
          << "\"/></item>\n";
    }
    out << "</library>\n";
    std::ofstream(tiny, std::ios::binary) << "<r/>\n";
  }
  std::printf("xml file: %ju bytes, %d items\n", static_cast<uintmax_t>(std::filesystem::file_size(big)), items);
  const std::string expression = "//item[@id='" + std::to_string(items - 1) + "']/title";
  const std::wstring wideExpression(expression.begin(), expression.end());

  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const std::wstring path = sonvera::win32::HostToMappedPath(big);
  std::vector<double> load, select, lintLoad, lintSelect, lintStart;
  int code = 0;
  bool failed = false;
  for (int r = 0; r < repeat && !failed; ++r) {
    IXMLDOMDocument2* doc = MakeDocument();
    auto start = Clock::now();
    failed = !doc || !Load(doc, path);
    load.push_back(Ms(Clock::now() - start));
    if (doc) doc->Release();

    doc = MakeDocument();
    start = Clock::now();
    if (!Load(doc, path)) failed = true;
    BSTR query = B(wideExpression);
    IXMLDOMNodeList* nodes = nullptr;
    LONG length = 0;
    if (doc->selectNodes(query, &nodes) == S_OK) {
      nodes->get_length(&length);
      IXMLDOMNode* node = nullptr;
      if (nodes->get_item(0, &node) == S_OK) {
        BSTR xml = nullptr;
        node->get_xml(&xml);
        SysFreeString(xml);
        node->Release();
      }
      nodes->Release();
    }
    SysFreeString(query);
    select.push_back(Ms(Clock::now() - start));
    doc->Release();
    if (length != 1) failed = true;

    lintStart.push_back(ToolMs({"xmllint", "--noout", tiny}, &code));
    lintLoad.push_back(ToolMs({"xmllint", "--noout", big}, &code));
    if (code != 0) failed = true;
    lintSelect.push_back(ToolMs({"xmllint", "--xpath", expression, big}, &code));
    if (code != 0) failed = true;
  }
  CoUninitialize();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (failed) {
    std::fprintf(stderr, "a load or a selection failed\n");
    return 1;
  }
  const double startUp = Median(lintStart);
  const double baseLoad = std::max(0.001, Median(lintLoad) - startUp);
  const double baseSelect = std::max(0.001, Median(lintSelect) - startUp);
  std::printf("xmllint start-up           %8.1f ms\n", startUp);
  std::printf("DOM load                   %8.1f ms   xmllint --noout  %8.1f ms   ratio %.2f\n", Median(load), baseLoad,
              Median(load) / baseLoad);
  std::printf("DOM load + selectNodes     %8.1f ms   xmllint --xpath  %8.1f ms   ratio %.2f\n", Median(select),
              baseSelect, Median(select) / baseSelect);
  std::printf("expression: %s\n", expression.c_str());
  return 0;
}
