import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { AfterFirstFrame } from "./after-first-frame";

describe("AfterFirstFrame", () => {
  // A dialog opened in the very first instant must not wait for the frame.
  it("mounts its children once the first frame is painted, or at once when asked", async () => {
    render(
      <>
        <AfterFirstFrame>
          <p>later</p>
        </AfterFirstFrame>
        <AfterFirstFrame now>
          <p>now</p>
        </AfterFirstFrame>
      </>,
    );
    expect(screen.getByText("now")).toBeInTheDocument();
    expect(screen.queryByText("later")).toBeNull();
    expect(await screen.findByText("later")).toBeInTheDocument();
  });
});
