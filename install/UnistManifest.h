// The uninstall manifest: the list of what an installation made, kept by the application object
// while it installs and saved as "unist/Unist.xml" in the install folder for the uninstaller,
// which the installation writes beside it.
//
// The file is an XML document without a declaration, attributes or white space between
// elements, in UTF-8:
//   <unist><Node><Name>path or name</Name><Type>3</Type></Node>...</unist>
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/UnistInfo.h"
#include "platform/Win.h"

class CYxGameWeb;

inline constexpr const char* kUnistFolderName = "unist";
inline constexpr const char* kUnistFileName = "Unist.xml";
// The uninstaller carried as a resource.
inline constexpr const char* kUninstallerResourceType = "UNISTS";
inline constexpr int kUninstallerResourceId = 136;

// Appends {name, type} to the application's list; an empty name adds nothing.
void AddUnistEntry(CYxGameWeb& app, std::string_view name, int type);

// Writes the uninstaller carried as a resource to installFolder + "unists", replacing any
// earlier one. FALSE when there is no such resource or the file cannot be written.
BOOL WriteUninstaller(const std::string& installFolder);

// Creates the document the manifest is written from into the application's m_pUnistDoc.
void CreateUnistDoc(CYxGameWeb& app);

// Writes the manifest from the application's list to installFolder + "unist/Unist.xml", creating
// the folder. The file is replaced whole, so it never holds part of a list.
void SaveUnistXml(CYxGameWeb& app, const std::string& installFolder);

// The manifest's text for `entries`.
std::string UnistXmlText(const std::vector<__UNISTINFO>& entries);

// The entries of a manifest's text, in order; nothing when it is not a manifest. Nodes without a
// name or with a type that is not a decimal number are skipped.
std::optional<std::vector<__UNISTINFO>> ParseUnistXml(std::string_view text);
