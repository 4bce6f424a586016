// SPDX-License-Identifier: MIT
#pragma once

// A small HTTP server on 127.0.0.1 for tests of the program's uploads: it records every request
// and answers each path as told (a status, a redirect, or a stall until released). Header-only,
// on cpp-httplib; runs on threads of its own and stops in its destructor.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace testsupport {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;
        std::string header(const std::string& name) const {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };
    struct Answer {
        Answer(int code = 200, std::string redirectTo = {}, bool stallFirst = false)
            : status(code), location(std::move(redirectTo)), stall(stallFirst) {}
        int status;
        std::string location;  // for redirects
        bool stall;            // hold the answer until the server stops (or 10 s)
    };

    LoopbackHttpServer() {
        m_server.set_keep_alive_max_count(1);  // no idle connections to wait for at the end
        const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                std::unique_lock lock(m_mutex);
                m_requests.push_back(Request{req.method, req.path, req.headers, req.body});
                const auto it = m_answers.find(req.path);
                if (it != m_answers.end()) {
                    answer = it->second;
                }
                if (answer.stall) {
                    m_released.wait_for(lock, std::chrono::seconds(10),
                                        [this] { return m_release; });
                }
            }
            res.status = answer.status;
            if (!answer.location.empty()) {
                res.set_header("Location", answer.location);
            }
        };
        m_server.Get(".*", handle);
        m_server.Post(".*", handle);
        // Bound and listening from here on: requests wait in the backlog until the loop runs.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only reaches a loop that runs.
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackHttpServer() {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
            m_released.notify_all();
        }
        m_server.stop();
        m_thread.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void answer(const std::string& path, Answer a) {
        std::lock_guard lock(m_mutex);
        m_answers[path] = std::move(a);
    }
    int port() const { return m_port; }
    std::string url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::map<std::string, Answer> m_answers;
    std::vector<Request> m_requests;
};

}  // namespace testsupport
