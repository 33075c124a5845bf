// Large blocks freed in the middle of the heap go back to the system.
#include <QFile>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "support/RkTest.h"

namespace {

qint64 residentKb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

}  // namespace

class TestPlatformMemory : public QObject {
  Q_OBJECT

 private slots:
  void freedLargeBlocksLeaveTheProcess() {
    platform::ReturnFreedMemory();
    constexpr size_t kBlock = 512 * 1024;
    constexpr int kPairs = 64;  // 32 MiB kept, 32 MiB freed
    // A freed large block is what moved glibc's threshold up before.
    void* first = std::malloc(kBlock);
    std::memset(first, 1, kBlock);
    std::free(first);

    std::vector<void*> blocks;
    for (int i = 0; i < 2 * kPairs; ++i) {
      blocks.push_back(std::malloc(kBlock));
      std::memset(blocks.back(), 1, kBlock);
    }
    const qint64 before = residentKb();
    // Every other block: a heap cannot give these back, its neighbours are still in use.
    for (int i = 0; i < 2 * kPairs; i += 2) std::free(blocks[i]);
    const qint64 after = residentKb();
    for (int i = 1; i < 2 * kPairs; i += 2) std::free(blocks[i]);

    QVERIFY(before > 0 && after > 0);
    const qint64 freedKb = kPairs * qint64(kBlock) / 1024;
    QVERIFY2(before - after >= freedKb * 3 / 4,
             qPrintable(QString("resident %1 kB before, %2 kB after freeing %3 kB")
                            .arg(before)
                            .arg(after)
                            .arg(freedKb)));
  }
};

RK_TEST_MAIN(TestPlatformMemory)
#include "test_platform_memory.moc"
