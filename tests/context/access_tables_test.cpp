// The access check: which window and which page origin may call which command.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "context/access_tables.h"
#include "context/access_tables_data.h"

namespace vantrel::context {
namespace {

constexpr std::string_view kMakerHost = "maker.example";

// Built once and shared by every test. build_access_tables throws for an unusable host, so a bad
// kMakerHost would fail at the first use.
const AccessTables& tables() {
  static const AccessTables built = build_access_tables(kMakerHost);
  return built;
}

CallOrigin local_page(const std::string& window = "main") {
  return CallOrigin{CallOrigin::Kind::kLocal, "vantrel://app.localhost/login/index.html", window,
                    window, 1};
}

// A remote origin for any URL; its kind stays kRemote even when the URL names the embedded host.
CallOrigin remote_page(std::string url, std::string window = "main") {
  return CallOrigin{CallOrigin::Kind::kRemote, std::move(url), window, window, 1};
}

// The fifteen application commands; the table test expects the first and last keys in byte order
// to be two of these.
const std::vector<std::string> kApplicationCommands = {
    "append_shop_changes", "clear_native_tokens", "list_printers",    "list_shop_orgs",
    "load_native_tokens",  "load_shop_db",        "local_data_dir",   "navigate_bundled_path",
    "persist_shop_db",     "print_page",          "print_pdf_silent", "print_raw_spooler",
    "print_raw_tcp",       "save_native_tokens",  "save_shop_db"};

// nullopt means the call is admitted; a refusal answers its text instead.
TEST(AccessCheck, AdmitsEveryApplicationCommandFromAnEmbeddedPageInMain) {
  for (const auto& command : kApplicationCommands) {
    EXPECT_EQ(check_access(tables(), command, local_page()), std::nullopt) << command;
  }
}

TEST(AccessCheck, RefusesWithTheExactText) {
  struct Case {
    std::string key;
    CallOrigin origin;
  };
  const std::vector<Case> refused = {
      // Window commands outside every default set, from the embedded pages too.
      {"plugin:window|close", local_page()},
      {"plugin:window|set_title", local_page()},
      {"plugin:window|set_size", local_page()},
      {"plugin:window|minimize", remote_page("https://maker.example/")},
      {"plugin:webview|create_webview", local_page()},
      {"plugin:app|app_hide", local_page()},
      // A window with another label, whatever the origin.
      {"save_shop_db", local_page("second")},
      {"plugin:app|version", local_page("second")},
      {"list_printers", remote_page("https://maker.example/", "settings")},
      // Any other https origin, and look-alikes of the maker's.
      {"print_pdf_silent", remote_page("https://other.example/")},
      {"plugin:app|version", remote_page("https://maker.example.evil.test/")},
      {"plugin:app|version", remote_page("https://evilmaker.example/")},
      {"plugin:app|version", remote_page("https://maker.example:8443/")},
      {"plugin:app|version", remote_page("https://maker.example@evil.test/")},
      {"plugin:app|version", remote_page("http://maker.example/")},
      {"plugin:app|version", remote_page("wss://maker.example/")},
      // A remote page is never local, even with the embedded host in its URL.
      {"local_data_dir", remote_page("vantrel://app.localhost/index.html")},
      // Plugins the application does not register, and made-up commands.
      {"plugin:fs|read_file", local_page()},
      {"plugin:shell|open", local_page()},
      {"plugin:updater|uninstall", local_page()},
      {"no_such_command", local_page()},
      {"", local_page()},
  };
  // The refusal text is the same whatever the reason (window, origin or unknown key); for the
  // empty key it reads "Command  not allowed by ACL".
  for (const auto& [key, origin] : refused) {
    EXPECT_EQ(check_access(tables(), key, origin), "Command " + key + " not allowed by ACL")
        << key << " from " << origin.url << " in " << origin.window_label;
  }
}

TEST(AccessCheck, AdmitsTheMakersOriginOnAnyPathQueryOrFragment) {
  // The host is compared without regard to case, a user part before it is ignored, and the default
  // port 443 counts as no port. Port 8443, and a user part that hides another host, are refused in
  // the test above.
  const std::vector<std::string> urls = {
      "https://maker.example",
      "https://maker.example/",
      "https://maker.example/shop/b/x/billing/?tab=1#top",
      "https://maker.example?x=1",
      "https://maker.example#frag",
      "https://maker.example:443/login/",
      "https://MAKER.example/",
      "https://user@maker.example/",
  };
  for (const auto& url : urls) {
    // Covers one application command, one plugin command and one event command.
    for (const std::string key : {"save_shop_db", "plugin:updater|check", "plugin:event|emit"}) {
      EXPECT_EQ(check_access(tables(), key, remote_page(url)), std::nullopt) << key << " " << url;
    }
  }
}

TEST(AccessCheck, EventCommandsBehaveLikeEveryOtherKey) {
  for (const std::string key : {"plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
                                "plugin:event|unlisten"}) {
    // Event keys take no special path: they are admitted from main, refused from another window or
    // origin, and hold exactly the grants of list_printers.
    EXPECT_EQ(check_access(tables(), key, local_page()), std::nullopt) << key;
    EXPECT_EQ(check_access(tables(), key, local_page("other")),
              "Command " + key + " not allowed by ACL");
    EXPECT_EQ(check_access(tables(), key, remote_page("https://other.example/")),
              "Command " + key + " not allowed by ACL");
    EXPECT_EQ(tables().allowed.at(key), tables().allowed.at("list_printers")) << key;
  }
}

TEST(AccessTablesData, AllowedTableHas129KeysInByteOrderEachWithTheTwoGrants) {
  const auto& allowed = tables().allowed;
  // Each key carries one local grant and then one remote grant for kMakerHost, both limited to the
  // window labelled main and to no webview.
  ASSERT_EQ(allowed.size(), 129u);
  std::vector<std::string> keys;
  for (const auto& [key, grants] : allowed) {
    keys.push_back(key);
    ASSERT_EQ(grants.size(), 2u) << key;
    EXPECT_EQ(grants[0].origin, CommandGrant::Origin::kLocal);
    EXPECT_EQ(grants[1].origin, CommandGrant::Origin::kRemote);
    EXPECT_EQ(grants[1].remote.host, kMakerHost);
    for (const auto& grant : grants) {
      EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"});
      EXPECT_TRUE(grant.webview_patterns.empty());
    }
  }
  EXPECT_TRUE(
      std::is_sorted(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
              // Compares bytes as unsigned char, so bytes above 127 sort after ASCII whatever the
              // sign of char.
              return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
      }));
  EXPECT_EQ(keys.front(), "append_shop_changes");
  EXPECT_EQ(keys.back(), "save_shop_db");
  EXPECT_TRUE(tables().denied.empty());
  EXPECT_TRUE(tables().has_app_manifest);
}

// What the application's capability names: the application's three
// permissions and the default sets of "core" and the three plugins.
std::set<std::string> resolve_granted_keys(const AccessTables& t) {
  // Rebuilds the allowed keys from the manifests alone, so the test below can compare them with
  // the table build_access_tables produced.
  std::set<std::string> keys;
  auto add_permission = [&](const std::string& manifest_name, const AppPermission& permission) {
    for (const auto& command : permission.allow) {
      if (manifest_name == "__app-acl__") {
        keys.insert(command);
      } else {
        // "core:window" with "close" gives "plugin:window|close", and "updater" with "check" gives
        // "plugin:updater|check"; the application's own commands stay bare.
        const std::string area =
            manifest_name.starts_with("core:") ? manifest_name.substr(5) : manifest_name;
        keys.insert("plugin:" + area + "|" + command);
      }
    }
  };
  // A default-set entry ending in ":default" names another manifest's default set and is followed
  // into it, so "core:app:default" leads to manifest "core:app". Any other entry must be a
  // permission of the same manifest, or .at throws.
  std::function<void(const std::string&)> add_default_set = [&](const std::string& name) {
    const PermissionManifest& manifest = t.manifests.at(name);
    for (const auto& id : manifest.default_set.value().permissions) {
      if (id.ends_with(":default")) {
        add_default_set(id.substr(0, id.size() - std::string(":default").size()));
      } else {
        add_permission(name, manifest.permissions.at(id));
      }
    }
  };
  // Every application permission is taken directly, since that manifest has no default set.
  for (const auto& [id, permission] : t.manifests.at("__app-acl__").permissions) {
    add_permission("__app-acl__", permission);
  }
  for (const std::string name : {"core", "notification", "process", "updater"})
    add_default_set(name);
  return keys;
}

TEST(AccessTablesData, ManifestsResolveToExactlyTheAllowedTable) {
  const AccessTables& t = tables();
  std::vector<std::string> names;
  std::size_t permissions = 0;
  for (const auto& [name, manifest] : t.manifests) {
    names.push_back(name);
    permissions += manifest.permissions.size();
    for (const auto& [id, permission] : manifest.permissions) {
      EXPECT_EQ(id, permission.identifier);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event",
                                             "core:image", "core:menu", "core:path",
                                             "core:resources", "core:tray", "core:webview",
                                             "core:window", "notification", "process", "updater"}));
  // Twice the 185 declared commands of the next test gives 370; the application's three
  // permissions bring the total to 373.
  EXPECT_EQ(permissions, 373u);
  EXPECT_FALSE(t.manifests.at("__app-acl__").default_set.has_value());
  // "core" holds no permissions, so every entry of its default set must point to another default
  // set.
  EXPECT_TRUE(t.manifests.at("core").permissions.empty());

  const std::set<std::string> resolved = resolve_granted_keys(t);
  std::set<std::string> allowed;
  for (const auto& [key, grants] : t.allowed) allowed.insert(key);
  // The check runs both ways: no granted key is missing from the table and no table key is
  // ungranted. kAllowedCommandKeys must list the same set.
  EXPECT_EQ(resolved, allowed);
  EXPECT_EQ(std::set<std::string>(kAllowedCommandKeys.begin(), kAllowedCommandKeys.end()), allowed);
}

TEST(AccessTablesData, DeclaredCommandCountsPerArea) {
  // For each area, the declared command count and the size of its default set. Each manifest holds
  // twice as many permissions as commands, so core:window, with 78 commands, holds 156 permissions
  // and grants 28 by default.
  const std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> expected = {
      {"core:app", {15, 8}},      {"core:event", {4, 4}},    {"core:image", {5, 5}},
      {"core:menu", {22, 22}},    {"core:path", {8, 8}},     {"core:resources", {1, 1}},
      {"core:tray", {12, 12}},    {"core:webview", {18, 4}}, {"core:window", {78, 28}},
      {"notification", {16, 16}}, {"process", {2, 2}},       {"updater", {4, 4}},
  };
  for (const auto& [name, counts] : expected) {
    const PermissionManifest& manifest = tables().manifests.at(name);
    EXPECT_EQ(manifest.permissions.size(), 2 * counts.first) << name;
    EXPECT_EQ(manifest.default_set.value().permissions.size(), counts.second) << name;
    for (const auto& id : manifest.default_set->permissions) {
      // A default set may grant only permissions whose identifier starts with allow-.
      EXPECT_TRUE(id.starts_with("allow-")) << name << " grants " << id;
    }
  }
}

TEST(AccessTablesData, AnUnusableMakerHostStopsTheBuild) {
  // An empty host, an uppercase one, one with a path, one with a port, a leading dot and an empty
  // label are each refused, so only a lowercase bare host name passes.
  for (const std::string host : {"", "Maker.Example", "maker.example/path", "maker.example:443",
                                 ".maker.example", "maker..example"}) {
    EXPECT_THROW(build_access_tables(host), std::invalid_argument) << host;
  }
}

}  // namespace
}  // namespace vantrel::context
