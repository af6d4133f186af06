#pragma once
// A fixture for tests of downloads: one local HTTP/HTTPS server per test
// program over a folder that is emptied before each test, and the run-time's
// HTTP options set to trust it with short timeouts (restored after each test).
#include "runtime/http.h"
#include "support/test_server.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ServedFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = std::make_unique<QTemporaryDir>();
        server_ = std::make_unique<TestServer>(root_->path());
    }
    static void TearDownTestSuite() {
        server_.reset();
        root_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(server_->started()) << server_->errorText().toStdString();
        QDir(root_->path()).removeRecursively();
        QDir().mkpath(root_->path());
        savedOptions_ = rt::defaultHttpOptions();
        rt::defaultHttpOptions().caFile = server_->caFile();
        rt::defaultHttpOptions().connectTimeoutSec = 5;
        rt::defaultHttpOptions().totalTimeoutSec = 10;
    }
    void TearDown() override { rt::defaultHttpOptions() = savedOptions_; }

    static inline std::unique_ptr<QTemporaryDir> root_;
    static inline std::unique_ptr<TestServer> server_;

private:
    rt::HttpOptions savedOptions_;
};
