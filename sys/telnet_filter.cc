#include "sys/telnet_filter.h"

#ifdef GABLINE_HAVE_LIBTELNET
#include <libtelnet.h>
#endif

namespace gabline {

#ifdef GABLINE_HAVE_LIBTELNET

namespace {

// The options the door agrees to: it echoes the caller's keys itself,
// wants no go-aheads either way, and passes 8-bit characters. Every other
// request is refused once (the library keeps the state that stops loops).
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

struct TelnetFilter::Impl {
  telnet_t* telnet = nullptr;
  std::string* data = nullptr;  // where received text goes
  std::string* send = nullptr;  // where bytes for the wire go

  static void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
    Impl& self = *static_cast<Impl*>(user);
    switch (ev->type) {
      case TELNET_EV_DATA:
        if (self.data) self.data->append(ev->data.buffer, ev->data.size);
        break;
      case TELNET_EV_SEND:
        if (self.send) self.send->append(ev->data.buffer, ev->data.size);
        break;
      default:
        // Commands, negotiation results, subnegotiations, warnings: nothing
        // the caller typed. A protocol error only resets the parser.
        break;
    }
  }
};

TelnetFilter::TelnetFilter() : impl_(std::make_unique<Impl>()) {
  impl_->telnet = telnet_init(kOptions, &Impl::OnEvent, 0, impl_.get());
}

TelnetFilter::~TelnetFilter() {
  if (impl_->telnet) telnet_free(impl_->telnet);
}

void TelnetFilter::Input(std::string_view wire, std::string& data, std::string& reply) {
  if (!impl_->telnet) {
    data.append(wire);
    return;
  }
  impl_->data = &data;
  impl_->send = &reply;
  telnet_recv(impl_->telnet, wire.data(), wire.size());
  impl_->data = nullptr;
  impl_->send = nullptr;
}

void TelnetFilter::Output(std::string_view data, std::string& wire) {
  if (!impl_->telnet) {
    for (char c : data) {
      wire.push_back(c);
      if (static_cast<unsigned char>(c) == 0xFF) wire.push_back(c);
    }
    return;
  }
  impl_->send = &wire;
  telnet_send(impl_->telnet, data.data(), data.size());
  impl_->send = nullptr;
}

#else  // no libtelnet: a small parser that strips commands and answers nothing

namespace {

constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

}  // namespace

struct TelnetFilter::Impl {
  enum State { kData, kCommand, kOption, kSub, kSubIac } state = kData;
};

TelnetFilter::TelnetFilter() : impl_(std::make_unique<Impl>()) {}
TelnetFilter::~TelnetFilter() = default;

void TelnetFilter::Input(std::string_view wire, std::string& data, std::string&) {
  using S = Impl::State;
  S& st = impl_->state;
  for (char c : wire) {
    const unsigned char b = static_cast<unsigned char>(c);
    switch (st) {
      case S::kData:
        if (b == kIac)
          st = S::kCommand;
        else
          data.push_back(c);
        break;
      case S::kCommand:
        if (b == kIac) {
          data.push_back(c);
          st = S::kData;
        } else if (b == kSb) {
          st = S::kSub;
        } else if (b >= kWill && b <= kDont) {
          st = S::kOption;
        } else {
          st = S::kData;
        }
        break;
      case S::kOption:
        // Without answers the other end keeps its defaults: no loop.
        st = S::kData;
        break;
      case S::kSub:
        if (b == kIac) st = S::kSubIac;
        break;
      case S::kSubIac:
        st = b == kSe ? S::kData : S::kSub;
        break;
    }
  }
}

void TelnetFilter::Output(std::string_view data, std::string& wire) {
  for (char c : data) {
    wire.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) wire.push_back(c);
  }
}

#endif

}  // namespace gabline
