#include "driver/output_target.hpp"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace qiro {

namespace {

// The most links followed, as the system follows at most before it reports a loop.
constexpr int kMostLinks = 40;

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the link at PATH leads, or nothing when it cannot be read.
std::optional<std::string> link_text(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  const ssize_t size = ::readlink(path.c_str(), text.data(), text.size());
  if (size < 0 || static_cast<std::size_t>(size) == text.size()) return std::nullopt;
  text.resize(static_cast<std::size_t>(size));
  return text;
}

// The path that a link at LINK with the text TEXT leads to: TEXT itself when absolute, else
// TEXT in the directory of the link.
std::string followed(const std::string& link, const std::string& text) {
  if (text.starts_with('/')) return text;
  const std::size_t slash = link.rfind('/');
  return slash == std::string::npos ? text : link.substr(0, slash + 1) + text;
}

std::optional<int> descriptor_number(std::string_view name) {
  if (name.empty() || name.size() > 9 ||
      name.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::atoi(std::string(name).c_str());
}

// Whether the link at PATH is one of the descriptor links of the process file system (in
// /proc/P/fd or /proc/P/task/T/fd), and whether P is this process.
struct DescriptorLink {
  int descriptor;
  bool own;
};

std::optional<DescriptorLink> descriptor_link(const std::string& path) {
  const std::string directory = directory_of(path);
  struct statfs file_system {};
  if (::statfs(directory.c_str(), &file_system) != 0 || file_system.f_type != PROC_SUPER_MAGIC) {
    return std::nullopt;
  }
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(directory.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return std::nullopt;
  const std::string_view where(resolved.get());
  const std::optional<int> number =
      descriptor_number(std::string_view(path).substr(path.rfind('/') + 1));
  if (!number || !where.starts_with("/proc/") || !where.ends_with("/fd")) return std::nullopt;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
  return DescriptorLink{*number, where.starts_with(own)};
}

OutputTarget at_end(const std::string& path, const struct stat& info) {
  const bool file = S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
  return {file ? OutputTarget::Kind::kFile : OutputTarget::Kind::kStream, path, -1};
}

}  // namespace

OutputTarget output_target(const std::string& name) {
  std::string path = name;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {OutputTarget::Kind::kFile, path, -1};
    if (!S_ISLNK(info.st_mode)) return at_end(path, info);
    if (const std::optional<DescriptorLink> link = descriptor_link(path)) {
      if (link->own) return {OutputTarget::Kind::kDescriptor, path, link->descriptor};
      return {OutputTarget::Kind::kStream, path, -1};
    }
    const std::optional<std::string> text = link_text(path);
    if (!text) return {OutputTarget::Kind::kFile, path, -1};
    path = followed(path, *text);
  }
  return {OutputTarget::Kind::kFile, path, -1};
}

}  // namespace qiro
