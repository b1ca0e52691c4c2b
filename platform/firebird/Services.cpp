#include "Services.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <functional>

using namespace Firebird;

namespace fb {

namespace {

// A builder of the client's parameter blocks, disposed with the object.
class Builder {
public:
    Builder(ThrowStatusWrapper* status, unsigned kind)
        : FStatus(status),
          FBuilder(Master()->getUtilInterface()->getXpbBuilder(status, kind, nullptr, 0)) {}
    ~Builder() { FBuilder->dispose(); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    void Tag(unsigned char tag) { FBuilder->insertTag(FStatus, tag); }
    void Int(unsigned char tag, int value) { FBuilder->insertInt(FStatus, tag, value); }
    void String(unsigned char tag, const std::string& value) {
        FBuilder->insertString(FStatus, tag, value.c_str());
    }
    unsigned Length() const { return FBuilder->getBufferLength(FStatus); }
    const unsigned char* Buffer() const { return FBuilder->getBuffer(FStatus); }

private:
    ThrowStatusWrapper* FStatus;
    IXpbBuilder* FBuilder;
};

// One attachment to the embedded engine's service manager, running one action to its end.
class ServiceRun {
public:
    ServiceRun() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}
    ~ServiceRun() {
        if (FService) {
            try {
                FService->detach(&FWrapper);
            } catch (const FbException&) {
                FService->release();
            }
        }
        if (FProvider) FProvider->release();
        FStatus->dispose();
    }
    ServiceRun(const ServiceRun&) = delete;
    ServiceRun& operator=(const ServiceRun&) = delete;

    // Starts the action and collects the engine's output until the action ends; its failure is
    // raised once its output has been read.
    std::vector<std::string> Run(const std::function<void(Builder&)>& describe) {
        try {
            Attach();
            Builder start(&FWrapper, IXpbBuilder::SPB_START);
            describe(start);
            FService->start(&FWrapper, start.Length(), start.Buffer());
            return ReadOutput();
        } catch (const FbException& e) {
            char text[1024];
            Master()->getUtilInterface()->formatStatus(text, sizeof(text), e.getStatus());
            throw Error(text);
        }
    }

private:
    void Attach() {
        Builder spb(&FWrapper, IXpbBuilder::SPB_ATTACH);
        // The embedded engine takes the user's word for who he is: whoever may read the file may
        // open it as its owner anyway. Backup and restore want the owner or the administrator.
        spb.String(isc_spb_user_name, "SYSDBA");
        // Left to choose, the client would try a server first.
        spb.String(isc_spb_config, "Providers = Engine12");
        FProvider = Master()->getDispatcher();
        FService = FProvider->attachServiceManager(&FWrapper, "service_mgr", spb.Length(),
                                                   spb.Buffer());
    }

    std::vector<std::string> ReadOutput() {
        std::vector<std::string> lines;
        std::string pending;
        const unsigned char ask[] = {isc_info_svc_to_eof};
        // The answer's length travels in two bytes.
        std::vector<unsigned char> answer(32 * 1024);
        for (;;) {
            FService->query(&FWrapper, 0, nullptr, sizeof(ask), ask, unsigned(answer.size()),
                            answer.data());
            const unsigned char* p = answer.data();
            if (*p != isc_info_svc_to_eof) throw Error("The service gave an unexpected answer");
            const unsigned length = unsigned(p[1]) | unsigned(p[2]) << 8;
            pending.append(reinterpret_cast<const char*>(p + 3), length);
            const bool more = p[3 + length] == isc_info_truncated;
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                lines.push_back(pending.substr(0, eol));
                pending.erase(0, eol + 1);
            }
            // The action has ended when the engine has nothing more to say.
            if (length == 0 && !more) break;
        }
        if (!pending.empty()) lines.push_back(pending);
        return lines;
    }

    IStatus* FStatus;
    ThrowStatusWrapper FWrapper;
    IProvider* FProvider = nullptr;
    IService* FService = nullptr;
};

} // namespace

std::vector<std::string> BackupDatabase(const std::string& database,
                                        const std::string& backupFile) {
    ServiceRun run;
    return run.Run([&](Builder& spb) {
        spb.Tag(isc_action_svc_backup);
        spb.String(isc_spb_dbname, database);
        spb.String(isc_spb_bkp_file, backupFile);
        spb.Tag(isc_spb_verbose);
    });
}

} // namespace fb
