#pragma once
// The exception of the markup engine and its XML reader: one wide message.

#include <string>

namespace common::general {

class DefaultException {
 public:
  DefaultException() = default;
  explicit DefaultException(std::wstring message) : m_message(std::move(message)) {}
  virtual ~DefaultException() = default;

  // Narrow text, widened character by character.
  void SetMessage(const char* text) {
    m_message.clear();
    if (text == nullptr) return;
    for (; *text; ++text) m_message += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  }
  void Append(const std::wstring& text) { m_message += text; }
  void Append(const wchar_t* text) {
    if (text) m_message += text;
  }
  const std::wstring& GetMessage() const { return m_message; }

 private:
  std::wstring m_message;
};

}  // namespace common::general
