// The tour's text outputs: steps.tsv for programs, index.html for people.
#include <filesystem>
#include <cmath>
#include <fstream>

#include "TourInternal.h"

namespace demo {
namespace tour {

namespace fs = std::filesystem;

// frames.tsv: every frame written, with its step and its time, so that a player
// (the page, the animated picture) shows each for as long as it lasted.
bool CTour::WriteFrameTable(std::string* pError) {
    std::ofstream tsv(fs::path(m_o.outDir) / "frames.tsv");
    tsv << "frame\tstep\tstart_ms\tms\thold\n";
    for (size_t i = 0; i < m_frames.size(); ++i) {
        const FrameRecord& f = m_frames[i];
        tsv << (i + 1) << '\t' << m_steps[f.step].name << '\t' << std::lround(f.dStart * 1000.0) << '\t'
            << std::lround(f.dSeconds * 1000.0) << '\t' << (f.bHold ? 1 : 0) << '\n';
    }
    if (!tsv) {
        *pError = "cannot write frames.tsv";
        return false;
    }
    return true;
}

bool CTour::WriteReport(std::string* pError) {
    // steps.tsv: one line per step that was written.
    {
        std::ofstream tsv(fs::path(m_o.outDir) / "steps.tsv");
        tsv << "index\tname\tfirst\tlast\tkey\teye\ttarget\tdistance\tfacts\tcaption\n";
        for (const StepRecord& s : m_steps) {
            if (!s.bSelected) continue;
            tsv << s.index << '\t' << s.name << '\t' << s.firstFrame << '\t' << s.lastFrame << '\t' << s.keyFrame << '\t'
                << Format("%g,%g,%g", s.eye[0], s.eye[1], s.eye[2]) << '\t'
                << Format("%g,%g,%g", s.target[0], s.target[1], s.target[2]) << '\t' << Format("%g", s.distance) << '\t';
            for (size_t i = 0; i < s.facts.size(); ++i) tsv << (i ? ";" : "") << s.facts[i].first << '=' << s.facts[i].second;
            tsv << '\t' << s.caption << '\n';
        }
        if (!tsv) {
            *pError = "cannot write steps.tsv";
            return false;
        }
    }
    std::ofstream html(fs::path(m_o.outDir) / "index.html");
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Vantor tour</title>\n"
            "<style>body{font-family:sans-serif;background:#1e2128;color:#e4e4e4;max-width:"
         << (m_h.Width() + 80)
         << "px;margin:auto;padding:1em}img{display:block;cursor:pointer;image-rendering:auto;max-width:100%}"
            "section{margin:2em 0}h2{margin-bottom:.3em}p{line-height:1.45}code,.cam{font-family:monospace;"
            "color:#9fc4ff;font-size:90%}a{color:#9fc4ff}</style></head><body>\n"
            "<h1>Vantor tour</h1>\n<p>Vantor is a camera-navigation component for host 3D viewers. Here the "
            "reference host renders its built-in scene and forwards scripted input to the component, as a person "
            "driving the viewer would. Each frame below is one redraw of the host; every frame is 1/30 s of tour "
            "time. Click a picture to play its step.</p>\n<p><img src=\"contact-sheet.png\" alt=\"contact sheet\"></p>\n";
    for (const StepRecord& s : m_steps) {
        if (!s.bSelected || s.lastFrame < 0) continue;
        const int key = s.keyFrame > 0 ? s.keyFrame : s.lastFrame;
        html << "<section id=\"" << s.name << "\"><h2>" << s.index << ". " << Html(s.title) << "</h2>\n<p>" << Html(s.caption)
             << "</p>\n<img src=\"frames/" << FrameName(key) << "\" width=\"" << m_h.Width() << "\" height=\""
             << m_h.Height() << "\" data-first=\"" << s.firstFrame << "\" data-last=\"" << s.lastFrame
             << "\" data-key=\"" << key << "\" onclick=\"play(this)\" alt=\"" << Html(s.title) << "\">\n<p class=\"cam\">"
             << Format("frames %d to %d &middot; eye %s &middot; target %s &middot; distance %g", s.firstFrame, s.lastFrame,
                       Vec3Text(s.eye).c_str(), Vec3Text(s.target).c_str(), s.distance)
             << "</p></section>\n";
    }
    html << "<script>\nfunction name(i){return 'frames/frame_'+String(i).padStart(5,'0')+'.png';}\n"
            "function play(img){clearInterval(img.t);let i=+img.dataset.first;const last=+img.dataset.last;"
            "img.t=setInterval(function(){img.src=name(i);if(++i>last){clearInterval(img.t);}},33);}\n"
            "</script>\n</body></html>\n";
    if (!html) {
        *pError = "cannot write index.html";
        return false;
    }
    return true;
}

}  // namespace tour
}  // namespace demo
