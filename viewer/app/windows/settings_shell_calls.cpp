/*
 * Adapts the shell integration to the settings pages. The association and thumbnail extension
 * tables are copied into ShellExtensionRow form on first use. Queries, registration and thumbnail
 * changes are forwarded unchanged.
 */
#include "viewer/app/windows/settings_shell_calls.h"

#include <vector>

#include "viewer/app/shell/file_assoc.h"
#include "viewer/app/shell/file_assoc_rules.h"
#include "viewer/app/shell/thumb_register.h"
#include "viewer/app/shell/thumb_register_rules.h"

namespace {

// Fills out from the source table only while out is empty, so later calls return the cached rows.
// An empty source table leaves out empty, and the table is asked again on the next call. The
// returned pointer is into out, which stays unchanged once filled.
template <typename Row>
int rows_of(int (*table)(const Row**), std::vector<ShellExtensionRow>& out, const ShellExtensionRow** rows) {
  if (out.empty()) {
    const Row* source = nullptr;
    const int count = table(&source);
    for (int i = 0; i < count; ++i) out.push_back({source[i].extension, source[i].type_name});
  }
  *rows = out.data();
  return static_cast<int>(out.size());
}

}  // namespace

int settings_association_rows(const ShellExtensionRow** rows) {
  // Each table keeps its own static vector, so the two row lists never mix.
  static std::vector<ShellExtensionRow> table;
  return rows_of(&association_extensions, table, rows);
}

int settings_thumbnail_rows(const ShellExtensionRow** rows) {
  static std::vector<ShellExtensionRow> table;
  return rows_of(&thumbnail_extensions, table, rows);
}

bool settings_association_listed(const wchar_t* extension) { return is_open_with_registered(extension); }

bool settings_register_extensions(const wchar_t* const* extensions, int count) {
  return register_extensions(extensions, count);
}

bool settings_unregister_extensions(const wchar_t* const* extensions, int count) {
  return unregister_extensions(extensions, count);
}

bool settings_thumb_bound(const wchar_t* extension) { return is_thumb_bound(extension); }

int settings_apply_thumbnails(const wchar_t* const* extensions, int count) {
  return apply_thumbnails_elevated(extensions, count);
}
