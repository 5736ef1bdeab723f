// Any bytes handed to the board reader give a board or nothing, never a crash;
// a board that decodes must also place, play and paint without one.

#include "model/drawing.h"
#include "platform/graphics/context.h"
#include "render/finish/board_inset.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "board_fuzz";
    static char* argv[] = {name, nullptr};
    // Fonts need the application object; it lives until the process ends, as
    // destroying it after the fuzzer's exit handlers have run would crash.
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<BoardInset::Board> board = BoardInset::decode(text);
    if (!board) {
        return 0;
    }
    if (BoardInset::decode(text) != board) {
        std::abort();
    }

    Drawing drawing(Kind::inset, "#c8f03a", {});
    drawing.board = std::string(text);
    drawing.boardPlay = true;
    for (const std::optional<double> clock :
         {std::optional<double>(), std::optional(0.0), std::optional(1.3), std::optional(2.9), std::optional(99.0)}) {
        BoardInset::positions(drawing, *board, clock, 5);
    }
    drawing.boardStep = 1;
    BoardInset::positions(drawing, *board, std::nullopt, 5);

    const QSizeF picture(96, 54);
    const QRectF rect = BoardInset::rect(drawing, *board, picture);
    (void)rect;
    QImage target(96, 54, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    gfx::Context ctx(target);
    BoardInset::draw(ctx, drawing, 1, 1.7, 5, picture);
    return 0;
}
