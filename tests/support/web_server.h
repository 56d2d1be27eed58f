/*
 * Writes a throwaway configuration into a new temporary folder, starts nginx or Apache on it
 * through the shell and sends it HTTP requests with libcurl. Construction picks a port, writes the
 * configuration for it, runs the start command and then polls a page until the server answers;
 * destruction stops the server before it deletes the folder. One request yields a status, a
 * redirect target and a transfer error. The configuration check builds the same text in a folder
 * of its own and needs no running instance.
 */
#pragma once
// A real nginx or Apache httpd of one test's own on a free loopback port,
// serving a folder with the redirect files included; stopped and removed
// when the object goes. Never the system's services. Needs SCRIPTS_DIR.

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace dede::testing {

enum class WebServerKind { nginx, apache };

// The status stays 0 when no response came, and error then holds libcurl's text; a redirect is an
// answer like another, with error empty.
struct HttpAnswer {
    long status = 0;
    std::string location;
    std::string error;
};

class WebServer {
public:
    // `redirects`: the generated file (nginx map or .htaccess rules).
    WebServer(WebServerKind kind, const std::filesystem::path& redirects)
        : WebServer(kind, redirects, nginx_redirects(redirects)) {}
    // An nginx serving www() with lines of its own in its http and server
    // blocks, where "@DIR@" stands for folder().
    struct NginxLines {
        std::string http, server;
    };
    // The empty path is never read: for nginx the configuration comes from the lines alone.
    explicit WebServer(const NginxLines& lines) : WebServer(WebServerKind::nginx, {}, lines) {}

    // Both public constructors end here. The lines matter only to nginx and the path only to
    // Apache, so for nginx the redirect file has already become an include line. Give that path as
    // absolute, since both servers look up a relative one in their own folder.
    WebServer(WebServerKind kind, const std::filesystem::path& redirects, const NginxLines& lines)
        : kind_(kind), lines_(lines) {
        // Process id and counter keep folders apart, between test programs running at once and
        // within one: the first two of process 4321 could be dede_web_4321_0 and dede_web_4321_1.
        dir_ = std::filesystem::temp_directory_path() /
               ("dede_web_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        // A process id can come round again, so a folder left under the same name is cleared
        // first.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "www");
        std::filesystem::create_directories(dir_ / "tmp");
        std::ofstream(dir_ / "www" / "index.html") << "ok\n";
        // The port is only known to be free when asked for, and another program may take it before
        // the server binds. Each attempt therefore asks again and rewrites the configuration,
        // which contains the port.
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            port_ = run_for_output(SCRIPTS_DIR "/free-port");
            write_config(redirects);
            running_ =
                std::system((control("start") + " >" + (dir_ / "start.log").string() + " 2>&1").c_str()) == 0;
            // A successful start command does not yet mean that requests are served, so the index
            // page written above is asked for up to 50 times, 100 ms apart.
            for (int i = 0; running_ && i < 50 && get("/index.html").status != 200; ++i) usleep(100'000);
        }
        if (!running_) throw std::runtime_error("the web server did not start: " + log());
    }
    ~WebServer() {
        if (running_) std::system((control("stop") + " >/dev/null 2>&1").c_str());
        // The stop command can return while the server is still shutting down. Its pid file
        // disappears at the end, so waiting for that, for about five seconds at most, keeps the
        // folder in place while the server still uses it.
        for (int i = 0; running_ && i < 50 && std::filesystem::exists(pid_file()); ++i) usleep(100'000);
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // The server's own check of its configuration: status 0 when it is accepted.
    static int check(WebServerKind kind, const std::filesystem::path& redirects, std::string& output) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() /
            ("dede_webcheck_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(dir / "www");
        std::filesystem::create_directories(dir / "tmp");
        const std::string config = kind == WebServerKind::nginx
                                       ? nginx_config(dir, "1", nginx_redirects(redirects))
                                       : apache_config(dir, "1", redirects);
        std::ofstream(dir / "server.conf") << config;
        const std::string command =
            (kind == WebServerKind::nginx
                 ? "nginx -t -p " + dir.string() + " -e " + (dir / "error.log").string() + " -c "
                 : "apache2 -t -d " + dir.string() + " -f ") +
            (dir / "server.conf").string() + " 2>&1";
        output.clear();
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[512];
        while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // This is the wait status from pclose, not the plain exit code: a program that exits with
        // 1 gives 256 on Linux. It is -1 when the command could not be launched.
        const int status = pipe ? pclose(pipe) : -1;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        return status;
    }

    // The folder it serves, its own folder (logs named in NginxLines go
    // there), and its address ("http://127.0.0.1:PORT").
    std::filesystem::path folder() const { return dir_; }
    std::filesystem::path www() const { return dir_ / "www"; }
    std::string base() const { return "http://127.0.0.1:" + port_; }

    // A GET of a raw request target ("/plus/view.php?aid=1"), redirects not followed.
    HttpAnswer get(const std::string& target) const {
        HttpAnswer answer;
        CURL* curl = curl_easy_init();
        const std::string url = "http://127.0.0.1:" + port_ + target;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // Without this libcurl would resolve "/../" and "/./" in the path itself, and the server
        // would not see the target as the test wrote it.
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WebServer::header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.location);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebServer::body);
        const CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK) answer.error = curl_easy_strerror(code);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        curl_easy_cleanup(curl);
        return answer;
    }

    // Start output comes first, then the error log; a file that does not exist adds nothing.
    std::string log() const {
        std::ifstream in(dir_ / "error.log");
        std::ifstream start(dir_ / "start.log");
        return std::string(std::istreambuf_iterator<char>(start), {}) +
               std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static int& counter() {
        static int value = 0;
        return value;
    }

    // libcurl calls this once for each header line. "Location: /a" with its line end is stored as
    // "/a"; only the two spellings compared here are recognised.
    static std::size_t header(char* data, std::size_t size, std::size_t count, void* location) {
        const std::string line(data, size * count);
        if (line.size() > 10 &&
            (line.compare(0, 10, "Location: ") == 0 || line.compare(0, 10, "location: ") == 0)) {
            std::string value = line.substr(10);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
            *static_cast<std::string*>(location) = value;
        }
        // Any other count would make libcurl abort the transfer.
        return size * count;
    }
    // Discards the page, which libcurl would otherwise print to standard output.
    static std::size_t body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

    // Turns "@DIR@/a.log" into "/tmp/x/a.log" for the folder /tmp/x. The search restarts from the
    // beginning after each replacement, so the folder's name must not contain the marker.
    static std::string in_dir(std::string lines, const std::string& dir) {
        for (std::size_t at; (at = lines.find("@DIR@")) != std::string::npos;) lines.replace(at, 5, dir);
        return lines;
    }

    // nginx allows a map only at http level, hence the two parts. The included file must define
    // $dede2nuvok_new; where that is empty the condition is false and the request is served
    // normally.
    static NginxLines nginx_redirects(const std::filesystem::path& redirects) {
        return {"    include " + redirects.string() + ";\n",
                "        if ($dede2nuvok_new) { return 301 $dede2nuvok_new; }\n"};
    }

    // Pid file, log and temporary paths all point into the folder, so that no system directory is
    // needed. With "daemon on" the start command returns while the server runs on.
    static std::string nginx_config(const std::filesystem::path& dir, const std::string& port,
                                    const NginxLines& lines) {
        const std::string d = dir.string();
        return "daemon on;\nworker_processes 1;\npid " + d + "/server.pid;\nerror_log " + d +
               "/error.log;\nevents { worker_connections 64; }\nhttp {\n    access_log off;\n"
               "    client_body_temp_path " +
               d + "/tmp/body;\n    proxy_temp_path " + d +
               "/tmp/proxy;\n"
               "    fastcgi_temp_path " +
               d + "/tmp/fastcgi;\n    uwsgi_temp_path " + d +
               "/tmp/uwsgi;\n"
               "    scgi_temp_path " +
               d + "/tmp/scgi;\n" + in_dir(lines.http, d) + "    server {\n        listen 127.0.0.1:" + port +
               ";\n        root " + d + "/www;\n" + in_dir(lines.server, d) + "    }\n}\n";
    }

    // The rules are included inside the Directory block, so they work per directory as in a
    // .htaccess file: a RewriteRule pattern there sees the path without its leading slash.
    static std::string apache_config(const std::filesystem::path& dir, const std::string& port,
                                     const std::filesystem::path& redirects) {
        const std::string d = dir.string();
        const std::string modules = "/usr/lib/apache2/modules/";
        return "ServerRoot " + d + "\nDefaultRuntimeDir " + d + "/tmp\nPidFile " + d +
               "/server.pid\nErrorLog " + d + "/error.log\nLoadModule mpm_event_module " + modules +
               "mod_mpm_event.so\nLoadModule authz_core_module " + modules +
               "mod_authz_core.so\nLoadModule rewrite_module " + modules +
               "mod_rewrite.so\nUser nobody\nGroup nogroup\nServerName localhost\nListen 127.0.0.1:" + port +
               "\nDocumentRoot " + d + "/www\n<Directory " + d +
               "/www>\n    Require all granted\n    Include " + redirects.string() + "\n</Directory>\n";
    }

    void write_config(const std::filesystem::path& redirects) {
        std::ofstream(dir_ / "server.conf")
            << (kind_ == WebServerKind::nginx ? nginx_config(dir_, port_, lines_)
                                              : apache_config(dir_, port_, redirects));
    }

    std::filesystem::path pid_file() const { return dir_ / "server.pid"; }

    // nginx starts when no signal is given, so only "stop" adds an option, while Apache takes the
    // action's name itself. The -e option covers what nginx logs before it has read the
    // configuration.
    std::string control(const std::string& action) const {
        const std::string conf = (dir_ / "server.conf").string();
        if (kind_ == WebServerKind::nginx)
            return "nginx -p " + dir_.string() + " -e " + (dir_ / "error.log").string() + " -c " + conf +
                   (action == "stop" ? " -s stop" : "");
        return "apache2 -d " + dir_.string() + " -f " + conf + " -k " + action;
    }

    // Returns an empty string when the command prints nothing or cannot be launched; it does not
    // throw.
    static std::string run_for_output(const std::string& command) {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[64];
        while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
        if (pipe) pclose(pipe);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    WebServerKind kind_;
    NginxLines lines_;
    std::filesystem::path dir_;
    std::string port_;
    bool running_ = false;
};

}  // namespace dede::testing
