// The server exchange's toasts. Their texts may come from the server (a
// refusal of up to 500 characters, perhaps without a blank, or a terminal's
// name): they wrap anywhere and stop after four lines, so that a toast never
// runs past the window. The whole text of a failed run stays in the tab's
// "Último error".
import { toast } from "sonner";
import { toastError } from "../shared/toast-error";

const SERVER_TEXT = { classNames: { title: "line-clamp-4 [overflow-wrap:anywhere]" } };

export const toastDone = (text: string) => toast.success(text, SERVER_TEXT);
export const toastFailed = (text: string) => toast.error(text, SERVER_TEXT);
// A command's own failure: its text after "Error: ", wrapped like the rest.
export const toastServerError = (error: unknown) => toastError(error, SERVER_TEXT);
