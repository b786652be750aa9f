#include "Invocation.h"

#include "KeychainSecretStore.h"

#include <QCoreApplication>

namespace postrix {

Invocation::Invocation(std::filesystem::path workspace, std::vector<std::string> args, NamedOptions options,
                       bool json, Streams streams, int& argc, char** argv)
    : workspace_(std::move(workspace)), args_(std::move(args)), options_(std::move(options)), json_(json),
      streams_(streams), err_buffer_(streams.err, "postrix-cli: "), err_(&err_buffer_), argc_(argc),
      argv_(argv) {}

Invocation::~Invocation() {
    err_.flush();
}

LinePrefixBuffer::LinePrefixBuffer(std::ostream& target, std::string prefix)
    : target_(target), prefix_(std::move(prefix)) {}

LinePrefixBuffer::int_type LinePrefixBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    char const ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize LinePrefixBuffer::xsputn(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) {
        if (line_start_) {
            target_ << prefix_;
        }
        target_.put(text[i]);
        line_start_ = text[i] == '\n';
    }
    return target_ ? count : 0;
}

int LinePrefixBuffer::sync() {
    target_.flush();
    return target_ ? 0 : -1;
}

std::optional<std::string> Invocation::option(std::string_view name) const {
    auto const it = options_.lower_bound(name);
    if (it == options_.end() || it->first != name) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<std::string> Invocation::values(std::string_view name) const {
    std::vector<std::string> given;
    auto const [first, last] = options_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        given.push_back(it->second);
    }
    return given;
}

SecretStore& Invocation::Secrets() {
    if (!secrets_) {
        // Qt allows one application object at a time, so an existing one is reused and app_ stays
        // empty.
        if (QCoreApplication::instance() == nullptr) {
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        }
        secrets_ = std::make_unique<KeychainSecretStore>(DefaultSecretFile());
    }
    return *secrets_;
}

} // namespace postrix
