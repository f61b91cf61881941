/*
 * Turns the application's list of installed items into XML text and back, and writes that text and
 * the uninstaller's bytes into the install folder. Entries gather in m_arrUnist first;
 * SaveUnistXml then builds a new document from the whole list, so an entry added later needs
 * another save. Folder arguments must end in "/", because names are appended to them directly.
 */
#include "install/UnistManifest.h"

#include <charconv>
#include <memory>
#include <pugixml.hpp>

#include "app/CYxGameWeb.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/InstallFiles.h"
#include "platform/Resources.h"

namespace {

// Collects the serializer's output; pugixml may hand it over in several chunks, so each is
// appended.
class StringWriter : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
  std::string text;
};

// Fills `doc` with the manifest's elements; false when the root element cannot be made.
bool FillUnistDoc(pugi::xml_document& doc, const std::vector<__UNISTINFO>& entries) {
  // Clearing first keeps a refilled document from ending up with two root elements.
  doc.reset();
  pugi::xml_node root = doc.append_child("unist");
  if (!root) return false;
  for (const __UNISTINFO& entry : entries) {
    pugi::xml_node node = root.append_child("Node");
    node.append_child("Name").text().set(entry.Name.c_str());
    node.append_child("Type").text().set(entry.Type);
  }
  return true;
}

std::string DocText(const pugi::xml_document& doc) {
  StringWriter writer;
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // A member is not moved implicitly on return, so std::move saves copying the text.
  return std::move(writer.text);
}

}  // namespace

void AddUnistEntry(CYxGameWeb& app, std::string_view name, int type) {
  if (name.empty()) return;
  app.m_arrUnist.push_back({std::string(name), type});
}

BOOL WriteUninstaller(const std::string& installFolder) {
  const platform::ResourceBytes bytes =
      platform::FindResource(kUninstallerResourceType, kUninstallerResourceId);
  // Without the resource an empty file would only pose as an uninstaller.
  if (bytes.empty() || installFolder.empty()) return FALSE;
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Mode 0755 makes the written file executable.
  return platform::ReplaceFile(installFolder + platform::kUninstallerName, data, {.mode = 0755})
             ? TRUE
             : FALSE;
}

void CreateUnistDoc(CYxGameWeb& app) {
  app.m_pUnistDoc = std::make_shared<pugi::xml_document>();
}

void SaveUnistXml(CYxGameWeb& app, const std::string& installFolder) {
  if (installFolder.empty()) return;
  CreateUnistDoc(app);
  const std::string folder = installFolder + kUnistFolderName;
  platform::CreateFolders(folder);
  if (!FillUnistDoc(*app.m_pUnistDoc, app.m_arrUnist)) return;
  platform::ReplaceFile(folder + "/" + kUnistFileName, DocText(*app.m_pUnistDoc), {.mode = 0644});
}

std::string UnistXmlText(const std::vector<__UNISTINFO>& entries) {
  pugi::xml_document doc;
  FillUnistDoc(doc, entries);
  return DocText(doc);
}

std::optional<std::vector<__UNISTINFO>> ParseUnistXml(std::string_view text) {
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8)) {
    return std::nullopt;
  }
  // A document without a root gives a null node with an empty name, which is refused here too.
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "unist") return std::nullopt;
  std::vector<__UNISTINFO> entries;
  for (pugi::xml_node node : root.children("Node")) {
    // These views point into doc, so names are copied before it goes away.
    const std::string_view name = node.child("Name").child_value();
    const std::string_view typeText = node.child("Type").child_value();
    int type = 0;
    const auto [end, error] =
        std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
    // The whole text must be a number: "3" passes, while "3x" stops early, and "" or an
    // overflowing value sets error.
    if (name.empty() || error != std::errc() || end != typeText.data() + typeText.size()) continue;
    entries.push_back({std::string(name), type});
  }
  return entries;
}
