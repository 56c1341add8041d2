"""Reads a DXF drawing with ezdxf and prints what it holds as JSON:
header, the active viewport, layers, styles, linetypes, the model-space
entities and the audit's findings."""
import json
import sys

import ezdxf
from ezdxf import recover


def pt(v):
    return [float(v[0]), float(v[1]), float(v[2]) if len(v) > 2 else 0.0]


def entity(e):
    t = e.dxftype()
    d = {"type": t, "layer": e.dxf.layer, "color": e.dxf.get("color", 256),
         "rgb": list(e.rgb) if e.rgb is not None else None, "handle": e.dxf.handle,
         "owner": e.dxf.owner}
    if t == "LINE":
        d.update(start=pt(e.dxf.start), end=pt(e.dxf.end))
    elif t == "MTEXT":
        d.update(text=e.plain_text(), insert=pt(e.dxf.insert), height=e.dxf.char_height,
                 width=e.dxf.get("width", 0.0), attachment=e.dxf.attachment_point, style=e.dxf.style)
    elif t == "TEXT":
        d.update(text=e.dxf.text, insert=pt(e.dxf.insert), height=e.dxf.height,
                 width_factor=e.dxf.width, halign=e.dxf.halign, style=e.dxf.style)
    elif t == "LWPOLYLINE":
        d.update(points=[[p[0], p[1], p[2], p[3]] for p in e.get_points("xyse")], closed=e.closed)
    elif t == "HATCH":
        loops = []
        for path in e.paths:
            edges = []
            for edge in getattr(path, "edges", []):
                edges.append([[edge.start[0], edge.start[1]], [edge.end[0], edge.end[1]]])
            loops.append(edges)
        d.update(pattern=e.dxf.pattern_name, solid=bool(e.dxf.solid_fill), loops=loops)
    elif t == "DIMENSION":
        d.update(text=e.dxf.get("text", ""), block=e.dxf.get("geometry", ""),
                 dimstyle=e.dxf.get("dimstyle", ""))
    return d


def main(path):
    doc, auditor = recover.readfile(path)
    load_fixes = [str(f.message) for f in auditor.fixes]
    load_errors = [str(f.message) for f in auditor.errors]
    audit = doc.audit()
    out = {
        "version": doc.dxfversion,
        "acadver": doc.header.get("$ACADVER"),
        "measurement": doc.header.get("$MEASUREMENT"),
        "errors": load_errors + [str(f.message) for f in audit.errors],
        "fixes": load_fixes + [str(f.message) for f in audit.fixes],
        "layers": [l.dxf.name for l in doc.layers],
        "styles": {},
        "linetypes": {},
        "dimstyles": {},
        "vport": None,
        "entities": [entity(e) for e in doc.modelspace()],
    }
    for s in doc.styles:
        font = s.get_extended_font_data() if hasattr(s, "get_extended_font_data") else None
        out["styles"][s.dxf.name] = {"height": s.dxf.height, "oblique": s.dxf.oblique,
                                     "flags": s.dxf.flags, "font": s.dxf.font,
                                     "family": font[0] if font else ""}
    for lt in doc.linetypes:
        out["linetypes"][lt.dxf.name] = {"description": lt.dxf.description}
    for ds in doc.dimstyles:
        out["dimstyles"][ds.dxf.name] = {"dimtxt": ds.dxf.dimtxt, "dimasz": ds.dxf.dimasz,
                                         "dimexe": ds.dxf.dimexe, "dimdec": ds.dxf.dimdec,
                                         "dimtad": ds.dxf.dimtad}
    for vp in doc.viewports.get("*Active") or []:
        out["vport"] = {"center": [vp.dxf.center[0], vp.dxf.center[1]], "height": vp.dxf.height,
                        "aspect": vp.dxf.aspect_ratio}
        break
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
