#include "PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefolder {

namespace {

TCheck Refused(const std::string& path, TProblem problem) {
    return {path, problem};
}

TProblem ProblemOf(const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) return TProblem::NotFolder;
    if (info.st_uid != geteuid()) return TProblem::OtherOwner;
    if ((info.st_mode & 077) != 0) return TProblem::OpenToOthers;
    if ((info.st_mode & 0700) != 0700) return TProblem::NoAccess;
    return TProblem::None;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

TCheck Check(const std::string& path) {
    struct stat named {};
    if (path.empty() || lstat(path.c_str(), &named) != 0) return Refused(path, TProblem::NotMade);
    if (S_ISLNK(named.st_mode)) return Refused(path, TProblem::Link);
    if (!S_ISDIR(named.st_mode)) return Refused(path, TProblem::NotFolder);
    // The folder itself, opened without following a link and without needing any right on it:
    // what is judged is what stands at the path now, not what stood there a moment ago.
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Refused(path, errno == ENOTDIR ? TProblem::Link : TProblem::NotMade);
    struct stat opened {};
    const bool read = fstat(fd, &opened) == 0;
    close(fd);
    if (!read) return Refused(path, TProblem::NotMade);
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return Refused(path, TProblem::Link);
    return Refused(path, ProblemOf(opened));
}

TCheck Make(const std::string& path) {
    if (path.empty()) return Refused(path, TProblem::NotMade);
    // mkdir never follows a link at the last step: a link there leaves EEXIST, and Check.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Refused(path, TProblem::NotMade);
    // In a folder that others may write into, only its sticky bit keeps them from renaming ours
    // away and putting theirs under its name.
    const std::string parent = ParentOf(path);
    struct stat holder {};
    if (stat(parent.c_str(), &holder) != 0) return Refused(parent, TProblem::NotMade);
    if ((holder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (holder.st_mode & S_ISVTX) == 0)
        return Refused(parent, TProblem::OpenParent);
    if (holder.st_uid != geteuid() && holder.st_uid != 0)
        return Refused(parent, TProblem::OpenParent);
    return Check(path);
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime || !Check(runtime).Ok()) return {};
    return runtime;
}

std::string TempFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string folder = temp && *temp ? temp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string Describe(TProblem problem) {
    switch (problem) {
    case TProblem::None:
        break;
    case TProblem::NotMade:
        return "Папку не удается создать или открыть.";
    case TProblem::NotFolder:
        return "На месте папки находится файл.";
    case TProblem::Link:
        return "На месте папки находится символическая ссылка.";
    case TProblem::OtherOwner:
        return "Папка принадлежит другому пользователю.";
    case TProblem::OpenToOthers:
        return "Доступ к папке открыт другим пользователям.";
    case TProblem::NoAccess:
        return "Нет права на чтение и запись в этой папке.";
    case TProblem::OpenParent:
        return "Другие пользователи могут подменить папку в этом месте.";
    }
    return {};
}

} // namespace privatefolder
