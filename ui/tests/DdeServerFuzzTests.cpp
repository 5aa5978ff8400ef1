// The DDE server takes data from any program on the desktop. Random transactions from a real
// DDEML client (on a thread of its own, as another program would be) must each get a defined
// answer: text handed on as lines, or a refusal with nothing handed on; never a crash, a hang
// or a leak. Every case has its own seed (its number); a failure prints it.
#include "Application.h"
#include "DdeServer.h"
#include "Handles.h"
#include "ResourceCounters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

namespace {

HDDEDATA CALLBACK NoCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

enum TKind { kExecuteAnsi, kExecuteWide, kPoke, kPokeOther, kRequest, kAdvise, kKinds };

struct TCase {
    unsigned Seed = 0;
    TKind Kind = kPoke;
    UINT Format = CF_UNICODETEXT;
    std::string Bytes;
};

// What came back to the client, and what reached the topic's handler meanwhile.
struct TAnswer {
    bool Returned = false; // DdeClientTransaction gave non-zero
    DWORD Status = 0;
    std::vector<std::vector<std::wstring>> Received;
};

// The protocol's text rule, stated apart from the server's code: the text ends at its first NUL;
// CR LF, lone CR and lone LF end lines; a break at the end adds no line.
std::vector<std::wstring> ModelLines(std::wstring text) {
    text.resize(std::min(text.size(), text.find(L'\0')));
    std::vector<std::wstring> lines;
    std::wstring line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::wstring WideOf(const std::string& bytes) {
    std::wstring text(bytes.size() / 2, L'\0');
    memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

std::string BytesOf(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Data of every shape: path-like text with any line ends, random bytes, random UTF-16 units
// (lone surrogates, NULs), sizes from nothing to a few kB, odd or even, with or without a NUL.
std::string RandomData(std::mt19937& rng, bool wide) {
    std::string bytes;
    const size_t size = rng() % 4 == 0 ? rng() % 4 : rng() % 4000;
    switch (rng() % 4) {
    case 0: { // path lines
        static const wchar_t* const pieces[] = {L"C:\\", L"データ", L"a.txt",   L"\r\n", L"\r",
                                                L"\n",   L" ",      L"\\\\?\\", L"..",   L"é"};
        std::wstring text;
        while (text.size() * 2 < size)
            text += pieces[rng() % std::size(pieces)];
        if (wide) {
            bytes = BytesOf(text);
        } else {
            for (wchar_t c : text)
                bytes += c < 0x80 ? static_cast<char>(c) : "\x83\x66"[rng() % 2];
        }
        break;
    }
    case 1: // any byte
        for (size_t i = 0; i < size; ++i)
            bytes += static_cast<char>(rng());
        break;
    case 2: { // any UTF-16 unit, favouring the troublesome ones
        static const wchar_t odd[] = {0, L'\r', L'\n', 0xD800, 0xDC00, 0xFFFF, 0xFEFF, L'\\'};
        std::wstring text;
        for (size_t i = 0; i < size / 2; ++i)
            text += rng() % 3 ? static_cast<wchar_t>(rng()) : odd[rng() % std::size(odd)];
        bytes = BytesOf(text);
        break;
    }
    default: // plain ASCII lines, the only form every client sends alike
        for (size_t i = 0; i < size; ++i)
            bytes += "ab\\:. \r\n"[rng() % 8];
        break;
    }
    if (rng() % 2)
        bytes.append(wide ? 2 : 1, '\0');
    if (rng() % 8 == 0 && !bytes.empty())
        bytes.pop_back(); // an odd count, or a terminator cut in half
    return bytes;
}

TCase MakeCase(unsigned seed) {
    std::mt19937 rng(seed);
    TCase c;
    c.Seed = seed;
    c.Kind = static_cast<TKind>(rng() % kKinds);
    static const UINT others[] = {CF_TEXT, CF_OEMTEXT, CF_HDROP, CF_BITMAP, CF_LOCALE, 0xC123};
    switch (c.Kind) {
    case kPokeOther:
        c.Format = others[rng() % std::size(others)];
        break;
    case kRequest:
    case kAdvise:
        c.Format = rng() % 2 ? CF_UNICODETEXT : CF_TEXT;
        break;
    default:
        break;
    }
    c.Bytes = RandomData(rng, c.Kind != kExecuteAnsi);
    // Wine's client never posts an execute of no bytes (it times out at the client, and the
    // conversation stays stuck).
    if ((c.Kind == kExecuteAnsi || c.Kind == kExecuteWide) && c.Bytes.empty())
        c.Bytes.push_back('\r');
    return c;
}

bool IsAscii(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
}

class TClient {
  public:
    TClient(bool wide, const std::wstring& service) {
        if (wide) {
            ::DdeInitializeW(&FInstance, &NoCallback, APPCMD_CLIENTONLY, 0);
            FService = ::DdeCreateStringHandleW(FInstance, service.c_str(), CP_WINUNICODE);
            FTopic = ::DdeCreateStringHandleW(FInstance, L"DdeServerConv", CP_WINUNICODE);
            FItem = ::DdeCreateStringHandleW(FInstance, L"項目", CP_WINUNICODE);
        } else {
            std::string serviceA(service.begin(), service.end());
            ::DdeInitializeA(&FInstance, &NoCallback, APPCMD_CLIENTONLY, 0);
            FService = ::DdeCreateStringHandleA(FInstance, serviceA.c_str(), CP_WINANSI);
            FTopic = ::DdeCreateStringHandleA(FInstance, "DdeServerConv", CP_WINANSI);
            FItem = ::DdeCreateStringHandleA(FInstance, "item", CP_WINANSI);
        }
        FConv = ::DdeConnect(FInstance, FService, FTopic, nullptr);
    }
    ~TClient() {
        if (FConv)
            ::DdeDisconnect(FConv);
        for (HSZ handle : {FService, FTopic, FItem})
            ::DdeFreeStringHandle(FInstance, handle);
        ::DdeUninitialize(FInstance);
    }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    bool Connected() const { return FConv != nullptr; }
    // One synchronous transaction; the data handle of a request is freed here.
    bool Transact(UINT type, UINT format, const std::string& bytes, DWORD& status,
                  DWORD timeoutMs) {
        const bool withItem = type != XTYP_EXECUTE;
        HDDEDATA result =
            ::DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                   static_cast<DWORD>(bytes.size()), FConv,
                                   withItem ? FItem : nullptr, format, type, timeoutMs, &status);
        if (result && type == XTYP_REQUEST)
            ::DdeFreeDataHandle(result);
        return result != nullptr;
    }
    // Starts an asynchronous transaction and does not wait for its answer.
    void Post(UINT type, UINT format, const std::string& bytes) {
        DWORD id = 0;
        ::DdeClientTransaction(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                               static_cast<DWORD>(bytes.size()), FConv,
                               type == XTYP_EXECUTE ? nullptr : FItem, format, type, TIMEOUT_ASYNC,
                               &id);
    }

  private:
    DWORD FInstance = 0;
    HSZ FService = nullptr, FTopic = nullptr, FItem = nullptr;
    HCONV FConv = nullptr;
};

class DdeServerFuzz : public testing::Test {
  protected:
    TDdeServer Server{L"VesmoDdeFuzz" + std::to_wstring(::GetCurrentProcessId())};
    std::mutex Lock;
    std::vector<std::vector<std::wstring>> Received;
    TDdeServerConv Conv{Server, L"DdeServerConv",
                        [this](TDdeServerConv&, const TStringList& lines) {
                            std::lock_guard<std::mutex> guard(Lock);
                            Received.push_back(lines.Items());
                        }};

    std::vector<std::vector<std::wstring>> TakeReceived() {
        std::lock_guard<std::mutex> guard(Lock);
        return std::exchange(Received, {});
    }

    // The longest time the serving thread spent in one step of its loop during the last client.
    DWORD LongestStall = 0;

    // Runs 'client' on a thread of its own while this thread serves; false when it hung.
    bool OnClientThread(const std::function<void()>& client, DWORD timeoutMs = 60000) {
        struct TJob {
            const std::function<void()>& Client;
        } job{client};
        TUniqueHandleH thread(::CreateThread(
            nullptr, 0,
            [](void* param) -> DWORD {
                static_cast<TJob*>(param)->Client();
                return 0;
            },
            &job, 0, nullptr));
        DWORD last = ::GetTickCount();
        LongestStall = 0;
        bool ended = Application().RunUntil(
            [&] {
                DWORD now = ::GetTickCount();
                LongestStall = std::max(LongestStall, now - last);
                last = now;
                return ::WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0;
            },
            timeoutMs);
        ::WaitForSingleObject(thread.Get(), INFINITE); // it uses this frame
        return ended;
    }

    // The cases on one connection per client kind, each answer taken right after its call.
    std::vector<TAnswer> Run(const std::vector<TCase>& cases, DWORD timeoutMs = 20000) {
        std::vector<TAnswer> answers(cases.size());
        bool connected = false;
        EXPECT_TRUE(OnClientThread([&] {
            TClient ansi(false, Server.Service()), wide(true, Server.Service());
            connected = ansi.Connected() && wide.Connected();
            if (!connected)
                return;
            for (size_t i = 0; i < cases.size(); ++i) {
                const TCase& c = cases[i];
                static const UINT types[] = {XTYP_EXECUTE, XTYP_EXECUTE, XTYP_POKE,
                                             XTYP_POKE,    XTYP_REQUEST, XTYP_ADVSTART};
                TClient& client = c.Kind == kExecuteAnsi ? ansi : wide;
                answers[i].Returned =
                    client.Transact(types[c.Kind], c.Format, c.Bytes, answers[i].Status, timeoutMs);
                answers[i].Received = TakeReceived();
            }
        }));
        EXPECT_TRUE(connected);
        return answers;
    }

    // A plain hand-over still arrives: the server is alive and serving.
    void ExpectStillServing() {
        std::vector<TAnswer> answers =
            Run({TCase{0, kPoke, CF_UNICODETEXT, BytesOf(std::wstring(L"C:\\後\\z.txt\r\n"))}});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].Status & DDE_FACK);
        EXPECT_EQ(answers[0].Received,
                  (std::vector<std::vector<std::wstring>>{{L"C:\\後\\z.txt"}}));
    }
};

std::string Hex(const std::string& bytes) {
    std::string text;
    char piece[4];
    for (size_t i = 0; i < bytes.size() && i < 48; ++i) {
        snprintf(piece, sizeof(piece), "%02X ", static_cast<unsigned char>(bytes[i]));
        text += piece;
    }
    return text + (bytes.size() > 48 ? "..." : "");
}

// Checks one answer against the protocol; gives an explanation when it does not hold.
std::string Check(const TCase& c, const TAnswer& a) {
    const bool acked = a.Returned && (a.Status & DDE_FACK);
    switch (c.Kind) {
    case kPoke: {
        // Whole UTF-16 units arrive exactly; an odd last byte is no character and is dropped.
        // A text of no lines is no hand-over.
        const std::vector<std::wstring> lines = ModelLines(WideOf(c.Bytes));
        if (acked != !lines.empty())
            return acked ? "acknowledged a poke without lines" : "refused a poke with lines";
        if (acked ? a.Received != std::vector<std::vector<std::wstring>>{lines}
                  : !a.Received.empty())
            return "poke's hand-on differs from its lines";
        return {};
    }
    case kExecuteAnsi:
    case kExecuteWide: {
        if (acked != (a.Received.size() == 1))
            return "acknowledgement and hand-on disagree";
        for (const auto& lines : a.Received)
            for (const auto& line : lines)
                if (line.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos)
                    return "a line holds a line end or NUL";
        for (const auto& lines : a.Received)
            if (lines.empty())
                return "handed on an execute without lines";
        // ASCII text in an ANSI execute must arrive exactly. (How a Unicode client's execute
        // is read differs: Wine re-reads it in the code page.)
        if (c.Kind == kExecuteWide)
            return {};
        std::wstring text(c.Bytes.begin(), c.Bytes.end());
        text.resize(std::min(text.size(), text.find(L'\0')));
        const std::vector<std::wstring> lines = ModelLines(text);
        if (IsAscii(text) && (lines.empty() ? acked : !(acked && a.Received[0] == lines)))
            return "ASCII execute did not get its defined answer";
        return {};
    }
    default: // other formats, requests, advises: refused, nothing handed on
        if (acked || !a.Received.empty())
            return "served a transaction it does not offer";
        if (c.Kind != kPokeOther && a.Returned)
            return "answered a request or advise";
        return {};
    }
}

TEST_F(DdeServerFuzz, RandomTransactionsGetTheirDefinedAnswer) {
    constexpr unsigned KCases = 3000;
    std::vector<TCase> cases;
    for (unsigned seed = 1; seed <= KCases; ++seed)
        cases.push_back(MakeCase(seed));
    Run({cases.begin(), cases.begin() + 50}); // warm up before measuring
    const TResources before = TResources::Now();
    std::vector<TAnswer> answers = Run(cases);
    const TResources after = TResources::Now();
    Report("dde transactions", before, after);
    int perKind[kKinds] = {};
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string fault = Check(cases[i], answers[i]);
        ASSERT_EQ(fault, "") << "seed " << cases[i].Seed << " kind " << cases[i].Kind << " format "
                             << cases[i].Format << " size " << cases[i].Bytes.size() << " status 0x"
                             << std::hex << answers[i].Status << std::dec << " bytes "
                             << Hex(cases[i].Bytes) << " handed on "
                             << testing::PrintToString(answers[i].Received);
        ++perKind[cases[i].Kind];
    }
    for (int count : perKind)
        EXPECT_GT(count, 300); // every kind is well represented
    ExpectWithinBound(before, after);
    ExpectStillServing();
}

TEST_F(DdeServerFuzz, HugeDataIsTakenWholeOrNotAtAll) {
    // Path lines in a poke, random bytes in an execute and in a poke of another format.
    auto cases = [](size_t size) {
        std::wstring paths;
        for (int i = 0; paths.size() * 2 < size; ++i)
            paths += L"C:\\フォルダ\\" + std::to_wstring(i) + L".txt\r\n";
        std::mt19937 rng(17);
        std::string junk(size, '\0');
        for (char& byte : junk)
            byte = static_cast<char>(rng() % 255 + 1);
        return std::vector<TCase>{{1, kPoke, CF_UNICODETEXT, BytesOf(paths)},
                                  {2, kExecuteAnsi, 0, junk},
                                  {3, kPokeOther, CF_TEXT, junk}};
    };
    for (size_t size : {1'000'000u, 10'000'000u}) {
        SCOPED_TRACE(size);
        std::vector<TCase> sent = cases(size);
        std::vector<TAnswer> answers = Run(sent, 5000);
        EXPECT_LT(LongestStall, 5000u); // the serving thread kept answering its window
        for (size_t i = 0; i < sent.size(); ++i) {
            // Under Wine, data of a few MB never reaches the server: the client times out.
            if (!answers[i].Returned && answers[i].Received.empty()) {
                printf("%zu bytes: case %u did not reach the server (the platform's limit)\n",
                       sent[i].Bytes.size(), sent[i].Seed);
                EXPECT_GT(size, 1'000'000u);
                continue;
            }
            EXPECT_EQ(Check(sent[i], answers[i]), "") << "case " << sent[i].Seed;
        }
        PumpFor(200);
        TakeReceived();
    }
    ExpectStillServing();
}

TEST_F(DdeServerFuzz, ConversationsThatDropMidwayLeaveTheServerServing) {
    const std::wstring service = Server.Service();
    std::vector<std::wstring> sent;
    for (int i = 0; i < 20; ++i)
        sent.push_back(L"C:\\drop" + std::to_wstring(i));
    sent.push_back(L"C:\\abandoned");
    EXPECT_TRUE(OnClientThread([&] {
        // Asynchronous transactions, each client gone at once without waiting for the answer.
        for (int i = 0; i < 20; ++i) {
            TClient client(i % 2 == 0, service);
            std::wstring text = sent[static_cast<size_t>(i)] + L"\r\n";
            if (i % 2 == 0)
                client.Post(XTYP_POKE, CF_UNICODETEXT, BytesOf(text));
            else
                client.Post(XTYP_EXECUTE, CF_TEXT, std::string(text.begin(), text.end()) + '\0');
        }
    }));
    // A client whose thread ends without disconnecting or uninitialising.
    EXPECT_TRUE(OnClientThread([&] {
        DWORD instance = 0;
        ::DdeInitializeW(&instance, &NoCallback, APPCMD_CLIENTONLY, 0);
        HSZ s = ::DdeCreateStringHandleW(instance, service.c_str(), CP_WINUNICODE);
        HSZ t = ::DdeCreateStringHandleW(instance, L"DdeServerConv", CP_WINUNICODE);
        if (HCONV conv = ::DdeConnect(instance, s, t, nullptr)) {
            DWORD id = 0;
            std::wstring text = sent.back() + L"\r\n";
            ::DdeClientTransaction(reinterpret_cast<BYTE*>(text.data()),
                                   static_cast<DWORD>((text.size() + 1) * 2), conv, s,
                                   CF_UNICODETEXT, XTYP_POKE, TIMEOUT_ASYNC, &id);
        }
    }));
    // What did arrive came whole, once, in order.
    PumpFor(500);
    std::vector<std::wstring> arrived;
    for (const auto& lines : TakeReceived())
        arrived.insert(arrived.end(), lines.begin(), lines.end());
    printf("%zu of %zu dropped transactions arrived\n", arrived.size(), sent.size());
    size_t next = 0;
    for (const auto& line : arrived) {
        auto at = std::find(sent.begin() + static_cast<ptrdiff_t>(next), sent.end(), line);
        ASSERT_NE(at, sent.end()) << "unexpected or repeated: " << testing::PrintToString(line);
        next = static_cast<size_t>(at - sent.begin()) + 1;
    }
    ExpectStillServing();
}

} // namespace
