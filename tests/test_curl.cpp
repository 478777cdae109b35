/*
** Tests of the HTTP client and the update check against an https server on
** the loopback: its certificate is made by the test with OpenSSL and handed
** to the client as the only trusted CA (MIRVAK_UPDATE_CA).
*/
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "base/ch_b.h"
#include "base/ch_err.h"
#include "app/ch_init.h"
#include "base/ch_path.h"
#include "mvtest.h"
#include "plat.h"
#include "plat_test.h"
#include "shell/ch_curl.h"
#include "text/ch_w.h"

namespace {

/* A self-signed certificate for 127.0.0.1 that is its own CA. */
struct Cert {
  EVP_PKEY *key = nullptr;
  X509 *x = nullptr;
  Cert()
  {
    key = EVP_EC_gen("P-256");
    x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), (long)getpid() ^ (long)(uintptr_t)this);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)"127.0.0.1", -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    const struct {
      int nid;
      const char *value;
    } exts[] = {{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}};
    for (auto &e : exts) {
      X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, e.nid, e.value);
      X509_add_ext(x, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(x, key, EVP_sha256());
  }
  ~Cert()
  {
    X509_free(x);
    EVP_PKEY_free(key);
  }
  void WritePem(const std::string &path) const
  {
    FILE *f = fopen(path.c_str(), "w");
    PEM_write_X509(f, x);
    fclose(f);
  }
};

/* A TCP socket bound to a free loopback port, with the port. */
int
BindLoopback(int *port)
{
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, (sockaddr *)&a, sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, (sockaddr *)&a, &len);
  *port = ntohs(a.sin_port);
  return fd;
}

/* One https server on a loopback port, answering every request with the
** same raw reply (or, when silent, accepting and never answering). */
class TlsServer {
public:
  explicit TlsServer(const Cert &cert)
  {
    /* a client that gives up mid-reply (a size limit, a time-out) closes
    ** its end; the reply's write must fail, not kill the test program */
    signal(SIGPIPE, SIG_IGN);
    ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert.x);
    SSL_CTX_use_PrivateKey(ctx, cert.key);
    fd = BindLoopback(&port);
    listen(fd, 8);
    thread = std::thread([this] { Run(); });
  }
  ~TlsServer()
  {
    stop = true;
    thread.join();
    close(fd);
    SSL_CTX_free(ctx);
  }
  std::string Base() const { return "https://127.0.0.1:" + std::to_string(port); }
  void Reply(int status, const std::string &body, const std::string &extraHeaders = "")
  {
    std::lock_guard<std::mutex> g(lock);
    reply = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
  }
  std::vector<std::string> Requests()
  {
    std::lock_guard<std::mutex> g(lock);
    return requests;
  }
  std::atomic<bool> silent{false};
  int port = 0;

private:
  void Run()
  {
    std::vector<int> held; /* silent connections, closed at the end */
    while (!stop) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      if (silent) {
        held.push_back(c);
        continue;
      }
      Serve(c);
      close(c);
    }
    for (int c : held) close(c);
  }
  void Serve(int c)
  {
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, c);
    if (SSL_accept(ssl) == 1) {
      std::string req;
      char buf[2048];
      while (req.find("\r\n\r\n") == std::string::npos) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, n);
      }
      std::string out;
      {
        std::lock_guard<std::mutex> g(lock);
        requests.push_back(req.substr(0, req.find("\r\n")));
        out = reply;
      }
      SSL_write(ssl, out.data(), (int)out.size());
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
  }
  SSL_CTX *ctx;
  int fd;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::string reply;
  std::vector<std::string> requests;
};

class CurlTest : public ::testing::Test {
protected:
  std::string dir;
  Cert cert;
  Wenjian *w = nullptr, *msgs = nullptr;
  void SetUp() override
  {
    dir = MvTestDir(std::string("curl-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    mkdir((dir + "/M4DB").c_str(), 0700);
    setenv("MIRVAK_DATA", dir.c_str(), 1);
    PathForget();
    InitializePath(nullptr);
    SorryResetForTests();
    ASSERT_EQ(MirvakStartCore(CORE_STORE), MV_OK);
    cert.WritePem(dir + "/ca.pem");
    setenv("MIRVAK_UPDATE_CA", (dir + "/ca.pem").c_str(), 1);
    w = WjTemp();
    msgs = WjTemp();
  }
  void TearDown() override
  {
    WjFree(w);
    WjFree(msgs);
    MirCurlCleanup();
    BlwckFinish();
    plat_shutdown();
    unsetenv("MIRVAK_UPDATE_URL");
    unsetenv("MIRVAK_UPDATE_CA");
  }
  static std::string All(Wenjian *d)
  {
    std::string s;
    WjGoToTop(d);
    for (int b; (b = WjGetUTF8Byte(d)) > 0 && s.size() < WjNBytes(d);) s += (char)b;
    return s;
  }
  static std::string LastBox()
  {
    char text[400] = "";
    plat_headless_last_box(text, sizeof text);
    return text;
  }
  /* Runs the update check; the box it showed and the launches it made. */
  std::pair<std::string, int> Check()
  {
    int before = plat_headless_launches(nullptr, 0);
    plat_message_box(nullptr, "Mirvak", "-", 0); /* marks the box shown before */
    CheckWebForMirvakUpdates();
    return {LastBox(), plat_headless_launches(nullptr, 0) - before};
  }
};

const char cantReach[] = "Unable to access the internet server to check for updates.";
const char notFound[] = "A newer version appears to exist but the URL was not found.";
const char noAddress[] = "Checking for updates is not available: this copy of Mirvak has no update address.";

TEST_F(CurlTest, UpdateCheckReadsTheReply)
{
  TlsServer server(cert);
  setenv("MIRVAK_UPDATE_URL", server.Base().c_str(), 1);
  std::string here = server.Base();
  struct Case {
    std::string body, box;
    int launches;
  } cases[] = {
    {"4.3.2\n", "Mirvak is already up to date with version 4.3.2", 0},
    {"4.3.1\nupdate=" + here + "/old\n", "Mirvak is already up to date with version 4.3.2", 0},
    {"4.4.0\n", notFound, 0},
    {"4.4.0\nupdate=" + here + "/new\n", "-", 1},
    {"4.4.0\nupdate=https://elsewhere.example/new\n", notFound, 0},
    {"4.4.0\nupdate=http://127.0.0.1:" + std::to_string(server.port) + "/new\n", notFound, 0},
    {"4.4.0\nupdate=https://127.0.0.1:" + std::to_string(server.port) + "@evil.example/\n", notFound, 0},
    {"<html>\n4.4.0\n", cantReach, 0},
    {"4.3\n", cantReach, 0},
    {"4.3.2x\n", cantReach, 0},
  };
  for (auto &c : cases) {
    server.Reply(200, c.body);
    auto [box, launches] = Check();
    EXPECT_EQ(box, c.box) << c.body;
    EXPECT_EQ(launches, c.launches) << c.body;
  }
  char last[300];
  plat_headless_launches(last, sizeof last);
  EXPECT_EQ(std::string(last), here + "/new");
  auto reqs = server.Requests();
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs[0].rfind("GET /cgi-bin/update.cgi?product=qrv&version=4.3.2&platform=linux&system=", 0), 0u) << reqs[0];
  /* an error status is no answer either */
  server.Reply(500, "4.4.0\n");
  EXPECT_EQ(Check().first, cantReach);
}

TEST_F(CurlTest, UpdateCheckFailsSafely)
{
  /* no service configured (a build without the maker's web host): nothing
  ** is sent, and the box says why */
  unsetenv("MIRVAK_UPDATE_URL");
  EXPECT_EQ(Check(), std::make_pair(std::string(noAddress), 0));
  /* a server whose certificate no trusted CA signed */
  Cert stranger;
  TlsServer server(stranger);
  server.Reply(200, "4.4.0\nupdate=" + server.Base() + "/new\n");
  setenv("MIRVAK_UPDATE_URL", server.Base().c_str(), 1);
  EXPECT_EQ(Check(), std::make_pair(std::string(cantReach), 0));
  /* a closed port: four tries more, a second apart (on the GUI thread, on
  ** the virtual clock) */
  int port = 0;
  close(BindLoopback(&port));
  std::string closed = "https://127.0.0.1:" + std::to_string(port);
  setenv("MIRVAK_UPDATE_URL", closed.c_str(), 1);
  EXPECT_EQ(Check().first, cantReach);
  long status = -1;
  MVCLOCK t0 = plat_tick_ms();
  EXPECT_EQ(MirCurlGet(w, (closed + "/").c_str(), msgs, nullptr, 0, &status), MV_NOT_OK);
  std::string m = All(msgs);
  for (int n : {3, 2, 1, 0})
    EXPECT_NE(m.find("Trying again after CURLE_COULDNT_CONNECT (" + std::to_string(n) + ")"), std::string::npos) << m;
  EXPECT_EQ(m.find("(-1)"), std::string::npos);
  EXPECT_EQ(plat_tick_ms() - t0, 4000u);
}

/* The update check is a long job: a server that takes the connection and
** never answers, or a port that refuses it, is left at the user's Stop
** (Esc) with nothing said, where it would otherwise hold the program until
** the check's own limit and then say it could not reach the server. */
TEST_F(CurlTest, StopEndsTheUpdateCheckAtOnce)
{
  TlsServer server(cert);
  server.silent = true;
  int port = 0;
  close(BindLoopback(&port));
  PlatWindowSpec spec = {};
  spec.proc = [](PlatWindow *, PlatMsg *) -> intptr_t { return 0; };
  PlatWindow *keys = plat_window_create(&spec); /* where the key goes down */
  ASSERT_NE(keys, nullptr);
  for (std::string base : {server.Base(), "https://127.0.0.1:" + std::to_string(port)}) {
    setenv("MIRVAK_UPDATE_URL", base.c_str(), 1);
    PlatMsg esc = {};
    esc.win = keys;
    esc.kind = PM_KEYDOWN;
    esc.key = PLAT_KEY_ESCAPE;
    plat_headless_input(&esc); /* held down while the check runs */
    auto [box, launches] = Check();
    esc.kind = PM_KEYUP;
    plat_headless_input(&esc);
    plat_headless_pump();
    EXPECT_EQ(box, "-") << base;
    EXPECT_EQ(launches, 0) << base;
  }
}

TEST_F(CurlTest, RequestsReportStatusTimeAndLimits)
{
  TlsServer server(cert);
  long status = 0;
  /* 404 is a completed transfer: described, still MV_OK */
  server.Reply(404, "gone");
  EXPECT_EQ(MirCurlGet(w, (server.Base() + "/x").c_str(), msgs, nullptr, 0, &status), MV_OK);
  EXPECT_EQ(status, 404);
  EXPECT_NE(All(msgs).find("HTTP GET: response = 404 Not Found, at "), std::string::npos) << All(msgs);
  EXPECT_EQ(All(w), "gone");
  MirCurlDescribeHttpResponse(msgs, 404, "u", "ctx");
  EXPECT_NE(All(msgs).find("ctx: response to HTTP GET was Not Found (not success), for URL u"), std::string::npos);

  /* a reply over 64 KiB is refused, not kept */
  WjWipe(w);
  server.Reply(200, std::string(MIR_CURL_MAX_REPLY + 1, 'a'));
  EXPECT_EQ(MirCurlGet(w, (server.Base() + "/big").c_str(), nullptr, nullptr, 0, &status), MV_NOT_OK);
  EXPECT_LE(WjNBytes(w), (WjPos)MIR_CURL_MAX_REPLY);

  /* redirects stay on https */
  server.Reply(302, "", "Location: http://127.0.0.1:" + std::to_string(server.port) + "/plain\r\n");
  EXPECT_EQ(MirCurlGet(w, (server.Base() + "/r").c_str(), nullptr, nullptr, 0, &status), MV_NOT_OK);
  EXPECT_EQ(server.Requests().back(), "GET /r HTTP/1.1");
  /* and so does the request itself */
  EXPECT_EQ(MirCurlGet(w, ("http://127.0.0.1:" + std::to_string(server.port) + "/").c_str(), nullptr, nullptr, 0,
                       &status),
            MV_NOT_OK);

  /* a silent server: the limit holds in real time */
  server.silent = true;
  WjWipe(msgs);
  EXPECT_EQ(MirCurlGet(w, (server.Base() + "/s").c_str(), msgs, nullptr, 300, &status), MV_NOT_OK);
  EXPECT_NE(All(msgs).find("Error: timed out performing Curl HTTP GET"), std::string::npos) << All(msgs);
}

TEST(CurlReasons, TableFollowsTheRegistry)
{
  const struct {
    long code;
    const char *reason;
  } cases[] = {{100, "Continue"},          {208, "Already Reported"},    {306, "(Unused)"},
               {308, "Permanent Redirect"}, {413, "Payload Too Large"},   {414, "URI Too Long"},
               {416, "Range Not Satisfiable"}, {421, "Misdirected Request"}, {425, "Unassigned"},
               {431, "Request Header Fields Too Large"}, {509, "Unassigned"}, {511, "Network Authentication Required"},
               {418, "?"}, {0, "?"}, {600, "?"}};
  for (auto &c : cases) EXPECT_STREQ(HttpReasonPhrase(c.code), c.reason) << c.code;
  EXPECT_TRUE(HttpResponseCodeIsSuccess(200));
  EXPECT_TRUE(HttpResponseCodeIsSuccess(299));
  EXPECT_FALSE(HttpResponseCodeIsSuccess(300));
  EXPECT_FALSE(HttpResponseCodeIsSuccess(199));
}

} /* namespace */
