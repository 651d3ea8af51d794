#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "data/models/media_source.h"
#include "data/models/smb_config.h"
#include "domain/sources/file_operation.h"
#include "domain/sources/file_system_adapter_base.h"

namespace kestro {

// The adapter of an SMB share. This build has no SMB transport: it lists a fixed
// demonstration tree, refuses playback and fails every file operation. Its connection test
// does reach the host, so a share that cannot be reached is not reported as online.
class SmbAdapter final : public FileSystemAdapterBase, public FileOperationAdapter {
public:
    explicit SmbAdapter(MediaSource source);

    const SmbConfig& config() const { return config_; }
    const std::optional<QString>& currentShare() const { return currentShare_; }
    bool isConnected() const { return connected_; }

    // Success only when a TCP connection to the host's SMB port opens in time.
    QCoro::Task<ConnectionResult> testConnection() override;
    // Always throws SmbStreamUnavailableException (unsupportedPlatform).
    QCoro::Task<QString> getPlaybackUrl(QString path) override;
    QCoro::Task<> dispose() override;

    // /Movies gives the empty text here, where the local adapter answers "/".
    std::optional<QString> parentPathOf(const QString& path) const override;
    QString basenameOf(const QString& path) const override;

    QCoro::Task<bool> exists(QString path) override;
    QCoro::Task<FileOperationResult> copyItem(QString sourcePath, QString targetPath) override;
    QCoro::Task<FileOperationResult> moveItem(QString sourcePath, QString targetPath) override;
    QCoro::Task<FileOperationResult> deleteItem(QString path) override;
    QCoro::Task<FileOperationResult> createDirectory(QString path) override;

    // (share, path inside it): without a share configured the first segment names the share.
    static std::pair<QString, QString> parsePath(const QString& path);
    // The share and inner path an operation on `path` works on.
    std::pair<QString, QString> operationPath(const QString& path) const;

protected:
    QString sourceId() const override { return source_.id; }
    QCoro::Task<std::vector<SourceItem>> listFolder(QString path) override;

private:
    enum class Transfer { copy, move };
    FileOperationResult transfer(const QString& sourcePath, const QString& targetPath,
                                 Transfer kind);
    QString effectivePath(const QString& path) const;
    void connectToShare(const QString& share);

    MediaSource source_;
    SmbConfig config_;
    std::optional<QString> currentShare_;
    bool connected_ = false;
};

} // namespace kestro
