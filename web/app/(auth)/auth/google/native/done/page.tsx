import { NativeGoogleDoneClient } from "./native-google-done-client";

export default function NativeGoogleDonePage() {
  return <NativeGoogleDoneClient />;
}
